// The edit-ticket dialog.
#include "Unit3.h"

#include "Fonts.h"
#include "MessageBoxes.h"
#include "Pictures.h"
#include "ui_Unit3.h"

#include <QKeyEvent>

using namespace tickets;

TForm3::TForm3(TicketRegister &reg, SaveCommand &saver, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TForm3>())
    , m_register(reg)
    , m_saver(saver)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form3"));
    setUpControls();
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm3::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm3::BitBtn2Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
}

TForm3::~TForm3() = default;

void TForm3::setUpControls()
{
    move(231, 132);
    setFont(platform::windowFont());
    for (QPushButton *button : {ui->BitBtn1, ui->BitBtn2})
        platform::setPixelFont(button, QStringLiteral("Times New Roman"), 19,
                               platform::Bold | platform::Italic);
    ui->BitBtn1->setIcon(pictures::load(pictures::kOk));
    ui->BitBtn2->setIcon(pictures::load(pictures::kCancel));
    for (QLabel *label : findChildren<QLabel *>())
        label->adjustSize();
}

void TForm3::editSelectedTicket()
{
    const int row = m_register.vars.SelectedRow;
    if (m_register.table.cellView(colTicketNo, row).isEmpty()) {
        platform::ShowMessage(QStringLiteral("Данное поле-пустое!"));
        return;
    }
    showOutcome(readOutcome(m_register.table, row));
    exec();
}

void TForm3::showOutcome(const TicketOutcome &outcome)
{
    const std::array<QLineEdit *, kOutcomeColumns.size()> edits = {
        ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8,
    };
    for (size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(outcome.texts[i]);
    ui->CheckBox1->setChecked(outcome.handedBack);
    // An unknown status leaves the readiness as the last ticket left it.
    if (outcome.readiness)
        showReadiness(*outcome.readiness);
}

TicketOutcome TForm3::shownOutcome() const
{
    TicketOutcome outcome;
    outcome.texts = {
        ui->Edit1->text(), ui->Edit2->text(), ui->Edit3->text(), ui->Edit4->text(),
        ui->Edit5->text(), ui->Edit6->text(), ui->Edit7->text(), ui->Edit8->text(),
    };
    outcome.handedBack = ui->CheckBox1->isChecked();
    outcome.readiness = shownReadiness();
    return outcome;
}

void TForm3::showReadiness(Readiness readiness)
{
    if (readiness == Readiness::Ready) {
        ui->RadioButton1->setChecked(true);
        return;
    }
    if (readiness == Readiness::Unrepaired) {
        ui->RadioButton2->setChecked(true);
        return;
    }
    // Radio buttons of one group refuse to be all off unless the group lets go for a moment.
    for (QRadioButton *button : {ui->RadioButton1, ui->RadioButton2}) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

Readiness TForm3::shownReadiness() const
{
    if (ui->RadioButton1->isChecked())
        return Readiness::Ready;
    if (ui->RadioButton2->isChecked())
        return Readiness::Unrepaired;
    return Readiness::NotChosen;
}

void TForm3::BitBtn1Click()
{
    writeOutcome(m_register.table, m_register.vars.SelectedRow, shownOutcome(),
                 m_register.vars.TodayText);
    m_saver.Save();
    accept();
}

void TForm3::BitBtn2Click()
{
    reject();
}

void TForm3::Button1Click()
{
    showReadiness(Readiness::NotChosen);
}

void TForm3::keyPressEvent(QKeyEvent *event)
{
    // The window has no cancel button: Esc leaves it open, as Enter does.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
