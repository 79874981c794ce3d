// The edit-ticket dialog.
#include "dialogs/Unit3.h"

#include "platform/widgets/DialogLook.h"
#include "platform/widgets/MessageBoxes.h"
#include "resources/PictureButtons.h"
#include "ui_Unit3.h"

using namespace tickets;

namespace dialogs {

namespace {

// Edits the outcome of the ticket in the selected row. editSelectedTicket copies the row into the
// widgets through a TicketOutcome and runs the dialog modally; OK builds a new TicketOutcome from
// the widgets and gives it to the ticket book, while Cancel discards it. showOutcome and
// shownOutcome are each other's counterpart and must agree on which field holds which text.
constexpr QRect kDesignedFrame(231, 132, 624, 228);
constexpr int kButtonPixels = 19;

} // namespace

TForm3::TForm3(TicketBook &book, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TForm3>())
    , m_book(book)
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
    // No button answers Esc or Enter: both leave the dialog open.
    platform::setUpDialog(*this, kDesignedFrame);
    resources::setUpOkCancel(*ui->BitBtn1, *ui->BitBtn2, kButtonPixels);
    for (QLabel *label : findChildren<QLabel *>())
        label->adjustSize();
}

void TForm3::editSelectedTicket()
{
    const int row = m_book.vars().SelectedRow;
    // A row without a ticket number holds no ticket, so the user gets a message and the dialog
    // does not open.
    if (m_book.table().cell(colTicketNo, row).isEmpty()) {
        platform::ShowMessage(QStringLiteral("Данное поле-пустое!"));
        return;
    }
    // The fields have to be filled first, because exec() returns only when the dialog has closed.
    showOutcome(readOutcome(m_book.table(), row));
    exec();
}

void TForm3::showOutcome(const TicketOutcome &outcome)
{
    // The position decides which column a field shows: edits[i] takes texts[i]. The array is sized
    // by kOutcomeColumns, and shownOutcome() lists the fields in the same order.
    const std::array<QLineEdit *, kOutcomeColumns.size()> edits = {
        ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8,
    };
    for (size_t i = 0; i < edits.size(); ++i)
        platform::fillField(*edits[i], outcome.texts[i]);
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
    // Unlike the outcome read from a row, which may carry no readiness, this one has it set in
    // every case, to NotChosen when neither button is on.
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
        // Exclusive behaviour is restored at once, so that choosing one button later switches the
        // other off again.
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
    // The row is asked of the book again, not remembered from the moment the dialog opened.
    m_book.recordOutcome(m_book.vars().SelectedRow, shownOutcome());
    accept();
}

void TForm3::BitBtn2Click()
{
    reject();
}

void TForm3::Button1Click()
{
    // Clears the choice on screen only; the book learns of it when OK is pressed.
    showReadiness(Readiness::NotChosen);
}

} // namespace dialogs
