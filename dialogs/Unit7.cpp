// The receipt settings dialog.
#include "Unit7.h"

#include "Fonts.h"
#include "Pictures.h"
#include "ui_Unit7.h"

#include <QKeyEvent>

TForm7::TForm7(tickets::TicketRegister &reg, tickets::SaveCommand &saver, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TForm7>())
    , m_register(reg)
    , m_saver(saver)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form7"));
    move(192, 113);
    setFont(platform::windowFont());
    for (QPushButton *button : {ui->BitBtn1, ui->BitBtn2})
        platform::setPixelFont(button, QStringLiteral("Times New Roman"), 21,
                               platform::Bold | platform::Italic);
    ui->BitBtn1->setIcon(pictures::load(pictures::kOk));
    ui->BitBtn2->setIcon(pictures::load(pictures::kCancel));
    // Label4 keeps its size and wraps inside it; the others fit their text.
    for (QLabel *label : {ui->Label1, ui->Label2, ui->Label3})
        label->adjustSize();
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm7::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm7::BitBtn2Click);
}

TForm7::~TForm7() = default;

void TForm7::editReceiptLines()
{
    const tickets::ProgramVariables &vars = m_register.vars;
    ui->Edit1->setText(vars.ReceiptFirm);
    ui->Edit2->setText(vars.ReceiptMaster);
    ui->Edit3->setText(vars.ReceiptContacts);
    exec();
}

void TForm7::BitBtn1Click()
{
    tickets::ProgramVariables &vars = m_register.vars;
    vars.ReceiptFirm = ui->Edit1->text();
    vars.ReceiptMaster = ui->Edit2->text();
    vars.ReceiptContacts = ui->Edit3->text();
    m_saver.Save();
    accept();
}

void TForm7::BitBtn2Click()
{
    reject();
}

void TForm7::keyPressEvent(QKeyEvent *event)
{
    // The window has no cancel button: Esc leaves it open, as Enter does.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
