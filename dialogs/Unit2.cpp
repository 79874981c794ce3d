// The new-ticket dialog.
#include "dialogs/Unit2.h"

#include "dialogs/DigitField.h"
#include "platform/TextFormats.h"
#include "platform/widgets/DialogLook.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/MessageBoxes.h"
#include "resources/PictureButtons.h"
#include "ui_Unit2.h"

#include <QKeyEvent>
#include <QMetaMethod>

using namespace tickets;
using tickets::Field;

namespace dialogs {

namespace {

// Runs the dialog that takes in a new ticket. The constructor builds the controls, connects them
// and fills both lists; prepareForNewTicket then readies the texts and the number for an opening.
// Enter moves from field to field along m_enterSteps, and its last step does the same as the OK
// button. OK gathers the widgets into an Entry and passes it to the ticket book, which either
// refuses it, leaving the dialog open, or accepts it, after which the print prompt is requested.
// The book is held by reference and must outlive the dialog.
constexpr QRect kDesignedFrame(379, 172, 605, 305);
constexpr int kButtonPixels = 19;

// Qt reports the main Enter key and the one on the number pad as two different keys.
bool isEnterKey(const QKeyEvent &key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// A key whose character the digit fields refuse. Keys without a printable character
// (Backspace, Delete, the arrows, Tab) and shortcuts such as Ctrl+V keep their usual job:
// none of them can put a refused character into the field, since whatever they insert
// passes the field's validator.
bool isRefusedDigitKey(const QKeyEvent &key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    return !text.isEmpty() && text.front().isPrint() && !isDigitFieldCharacter(text.front());
}

} // namespace

TForm2::TForm2(TicketBook &book, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TForm2>())
    , m_book(book)
{
    // Creates the widgets that all the later steps use, so it has to come first.
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form2"));
    setUpControls();
    connectHandlers();
    FormCreate();
}

// Defined here, where ui_Unit2.h makes Ui::TForm2 a complete type, as unique_ptr needs for
// deleting it.
TForm2::~TForm2() = default;

void TForm2::setUpControls()
{
    // No button answers Esc, which leaves the dialog open with what was typed.
    platform::setUpDialog(*this, kDesignedFrame);
    platform::setPixelFont(ui->Label10, platform::kPalatinoLinotype, 19,
                           platform::Bold | platform::Italic);
    QPalette red = ui->Label10->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ui->Label10->setPalette(red);
    platform::setPixelFont(ui->Label9, platform::kWindowFontFamily, 19,
                           platform::Bold | platform::Italic);
    platform::setPixelFont(ui->ComboBox1, platform::kWindowFontFamily, platform::kWindowFontPixels,
                           platform::Bold);
    platform::setPixelFont(ui->ComboBox2, platform::kWindowFontFamily, platform::kWindowFontPixels,
                           platform::Bold);
    resources::setUpOkCancel(*ui->BitBtn1, *ui->BitBtn2, kButtonPixels);
    platform::setDesignedGroupBoxes(*this);
    for (QLabel *label :
         {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6, ui->Label7})
        label->adjustSize();

    // Each validator is a child of its field and is deleted with it. isDigitField() names the same
    // three fields and has to be kept in step with this list.
    for (QLineEdit *field : {ui->Edit2, ui->Edit5, ui->Edit8})
        field->setValidator(new DigitFieldValidator(field));

    // Each step holds the field, the check made when Enter is pressed there, and the field that
    // follows. Edit3 and Edit7 are no step's target: they get the focus when the custom entry is
    // picked in their list, and then rejoin the chain where that list would have led. The null
    // target of Edit8 stands for OK.
    m_enterSteps = {
        {ui->Edit1, Field::ClientName, ui->Edit2},  {ui->Edit2, Field::ClientPhone, ui->ComboBox1},
        {ui->ComboBox1, std::nullopt, ui->Edit4},   {ui->Edit3, Field::CustomMaker, ui->Edit4},
        {ui->Edit4, Field::Model, ui->Edit5},       {ui->Edit5, Field::Imei, ui->Edit6},
        {ui->Edit6, std::nullopt, ui->ComboBox2},   {ui->ComboBox2, std::nullopt, ui->Edit8},
        {ui->Edit7, Field::CustomFault, ui->Edit8}, {ui->Edit8, std::nullopt, nullptr},
    };
    // Without the filter a field would handle its own keys, and neither the Enter chain nor the
    // refusal of characters would work.
    for (const EnterStep &step : m_enterSteps)
        step.field->installEventFilter(this);
}

void TForm2::connectHandlers()
{
    // Only the user's choice counts as a change: selecting from the program does not.
    connect(ui->ComboBox1, &QComboBox::activated, this, &TForm2::ComboBox1Change);
    connect(ui->ComboBox2, &QComboBox::activated, this, &TForm2::ComboBox2Change);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
}

void TForm2::FormCreate()
{
    // Emptying the list first keeps a repeated call from adding the entries twice.
    ui->ComboBox1->clear();
    for (const QString &maker : tickets::manufacturerEntries())
        ui->ComboBox1->addItem(maker);
    ui->ComboBox1->setCurrentIndex(0);
    ui->ComboBox2->clear();
    for (const tickets::FaultEntry &fault : tickets::faultEntries())
        ui->ComboBox2->addItem(fault.shown);
    ui->ComboBox2->setCurrentIndex(0);
}

void TForm2::prepareForNewTicket(const QDate &today)
{
    ui->Label9->setText(QStringLiteral("от ") + platform::DateText(today));
    ui->Label9->adjustSize();
    for (QLineEdit *field :
         {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8, ui->Edit4})
        field->clear();
    // This only shows the counter as it stands. The number is not part of what entry() hands over.
    ui->Label10->setText(QStringLiteral("Квитанция №")
                         + tickets::nextNumberText(m_book.vars().NextTicketNo));
    ui->Label10->adjustSize();
}

// --- Lists ------------------------------------------------------------------------------------

namespace {

// Shows and focuses the custom field when the list stands on its custom entry, and hides it
// otherwise. Hiding does not clear the text, which entry() still reads; the list index passed with
// it tells which entry was chosen.
void showCustomFieldFor(const QComboBox *list, QLineEdit *customField)
{
    if (list->currentIndex() == tickets::kCustomEntry) {
        customField->show();
        customField->setFocus();
    } else {
        customField->hide();
    }
}

} // namespace

void TForm2::ComboBox1Change()
{
    showCustomFieldFor(ui->ComboBox1, ui->Edit3);
}

void TForm2::ComboBox2Change()
{
    showCustomFieldFor(ui->ComboBox2, ui->Edit7);
}

// --- Keys -------------------------------------------------------------------------------------

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    // The two conditions are what make the casts valid: a KeyPress event is a QKeyEvent, and the
    // watched object is a widget.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType())
        return fieldKeyPress(static_cast<QWidget *>(watched), *static_cast<QKeyEvent *>(event));
    return QDialog::eventFilter(watched, event);
}

bool TForm2::fieldKeyPress(QWidget *field, const QKeyEvent &key)
{
    // For keys other than Enter, true drops a refused character before the field sees it, and
    // false lets the field handle the key as usual.
    if (!isEnterKey(key))
        return isDigitField(field) && isRefusedDigitKey(key);
    for (const EnterStep &step : m_enterSteps) {
        if (step.field == field) {
            enterPressed(step);
            break;
        }
    }
    // Enter is swallowed even when the check fails; passed on, it could reach QDialog, whose own
    // handling clicks a default button.
    return true;
}

void TForm2::enterPressed(const EnterStep &step)
{
    // Only a zero-length text is stopped, so a single space passes. On a failed check the focus is
    // not moved on.
    if (step.check && fieldWidget(*step.check)->text().isEmpty()) {
        platform::ShowMessage(tickets::missingMessage(*step.check));
        return;
    }
    if (step.next)
        step.next->setFocus();
    else
        BitBtn1Click();
}

bool TForm2::isDigitField(const QWidget *field) const
{
    return field == ui->Edit2 || field == ui->Edit5 || field == ui->Edit8;
}

// --- OK and Cancel ----------------------------------------------------------------------------

QLineEdit *TForm2::fieldWidget(Field field) const
{
    switch (field) {
    case Field::ClientName:
        return ui->Edit1;
    case Field::ClientPhone:
        return ui->Edit2;
    case Field::CustomMaker:
        return ui->Edit3;
    case Field::Model:
        return ui->Edit4;
    case Field::Imei:
        return ui->Edit5;
    case Field::CustomFault:
        return ui->Edit7;
    }
    // Callers use the result without a null check, so a value outside the cases above still gets a
    // real field.
    return ui->Edit1;
}

tickets::Entry TForm2::entry() const
{
    tickets::Entry entry;
    entry.clientName = ui->Edit1->text();
    entry.clientPhone = ui->Edit2->text();
    // The index is a position in the list as FormCreate filled it, so that order has to match the
    // one the book uses for makers. The same goes for faultIndex.
    entry.makerIndex = ui->ComboBox1->currentIndex();
    entry.customMaker = ui->Edit3->text();
    entry.model = ui->Edit4->text();
    entry.imei = ui->Edit5->text();
    entry.batteryNo = ui->Edit6->text();
    entry.faultIndex = ui->ComboBox2->currentIndex();
    entry.customFault = ui->Edit7->text();
    entry.estimatedPrice = ui->Edit8->text();
    entry.handedOver
        = {ui->CheckBox1->isChecked(), ui->CheckBox2->isChecked(), ui->CheckBox3->isChecked()};
    return entry;
}

void TForm2::BitBtn1Click()
{
    // takeIn returns a value only when it refuses the ticket; an empty result means it was taken
    // in.
    if (const std::optional<tickets::IntakeRefusal> refusal = m_book.takeIn(entry())) {
        if (refusal->missingField) {
            QLineEdit *field = fieldWidget(*refusal->missingField);
            // The missing field can be a hidden one. An accepted ticket hides Edit3 below, and
            // prepareForNewTicket does not reset the list, so the next ticket may start with the
            // custom maker chosen and its field out of sight.
            field->show();
            field->setFocus();
        }
        platform::ShowMessage(refusal->message());
        return;
    }
    ui->Edit3->hide();
    showPrintPrompt();
}

void TForm2::showPrintPrompt()
{
    // Cleared before the signal goes out, so that a request left from an earlier ticket does not
    // close the dialog now.
    m_closeRequested = false;
    const bool answered = isSignalConnected(QMetaMethod::fromSignal(&TForm2::printPromptRequested));
    emit printPromptRequested();
    // With a receiver connected and no call to Close() while it handled the signal, the dialog
    // stays open. Otherwise it ends here.
    if (answered && !m_closeRequested)
        return;
    // The result is the same as for Cancel, so it does not tell a caller whether a ticket was
    // taken in.
    done(QDialog::Rejected);
}

// Only records the request. showPrintPrompt reads it once the signal's handlers have returned and
// does the closing itself, so the dialog does not end underneath them.
void TForm2::Close()
{
    m_closeRequested = true;
}

void TForm2::BitBtn2Click()
{
    reject();
}

} // namespace dialogs
