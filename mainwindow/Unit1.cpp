// The main window and the commands of its menu.
#include "mainwindow/Unit1.h"

#include "dialogs/Unit2.h"
#include "dialogs/Unit3.h"
#include "dialogs/Unit7.h"
#include "mainwindow/MenuShortcutsFirst.h"
#include "mainwindow/Unit6.h"
#include "platform/Clock.h"
#include "platform/IntegerText.h"
#include "platform/TextFormats.h"
#include "platform/widgets/DialogLook.h"
#include "platform/widgets/Fonts.h"
#include "platform/widgets/MessageBoxes.h"
#include "platform/widgets/WindowPlacement.h"
#include "receipts/Receipt.h"
#include "receipts/SystemPrintDialog.h"
#include "receipts/Unit5.h"
#include "register/DatePieces.h"
#include "register/TicketDeletion.h"
#include "register/TicketSearch.h"
#include "reports/Unit4.h"
#include "resources/Pictures.h"
#include "ui_Unit1.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QTimer>

using namespace tickets;

namespace mainwindow {

namespace {

const QString kNotFound = QStringLiteral("Не найдено!");

QStringList searchFieldCaptions()
{
    QStringList captions;
    for (const tickets::SearchField &field : tickets::kSearchFields)
        captions << QString::fromUtf16(field.caption);
    return captions;
}

// The field list's item index: the item whose text the list shows, -1 for a typed text that
// names no item (the list's current index still names the last item chosen then).
int fieldListItem(const QComboBox *list)
{
    return list->findText(list->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

int searchColumn(const QComboBox *list)
{
    return tickets::columnForItem(fieldListItem(list));
}

} // namespace

TForm1::TForm1(const platform::Clock &clock, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TForm1>())
    , m_clock(clock)
{
    // Every save, from any window, shows its failure here.
    connect(&m_book, &TicketBook::saveFailed, this,
            [] { platform::ShowMessage(saveFailedMessage()); });
    ui->setupUi(this);
    setUpControls();
    connectHandlers();
    FormCreate();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();
    m_dialogs = createDialogs();
    m_systemPrintDialog = std::make_unique<receipts::SystemPrintDialog>();
    setPrintDialog(*m_systemPrintDialog);
}

TForm1::~TForm1() = default;

TForm1::Dialogs TForm1::createDialogs()
{
    Dialogs created {};
    created.Form2 = new dialogs::TForm2(m_book, this);
    created.Form3 = new dialogs::TForm3(m_book, this);
    created.Form4 = new reports::TForm4(m_book.contents(), this);
    created.Form5 = new receipts::TForm5(m_book, this);
    created.AboutBox = new TAboutBox(this);
    created.Form7 = new dialogs::TForm7(m_book, this);
    // The prompt runs inside the new-ticket dialog's OK, so that it opens while that dialog is
    // still modal behind it; as it is shown, it ends the dialog's modal state.
    connect(created.Form2, &dialogs::TForm2::printPromptRequested, this, &TForm1::showPrintPrompt,
            Qt::DirectConnection);
    connect(created.Form5, &receipts::TForm5::newTicketDialogCloseRequested, created.Form2,
            &dialogs::TForm2::Close, Qt::DirectConnection);
    return created;
}

void TForm1::showPrintPrompt()
{
    m_dialogs.Form5->exec();
}

void TForm1::setPrintDialog(receipts::ReceiptPrintDialog &dialog)
{
    m_printDialog = &dialog;
    m_dialogs.Form5->setPrintDialog(&dialog);
}

void TForm1::setUpControls()
{
    platform::placeWindow(*this, kMainWindowFrame);
    setFont(platform::windowFont());
    const unsigned boldItalic = platform::Bold | platform::Italic;
    platform::setPixelFont(ui->Label1, platform::kTimesNewRoman, 48);
    platform::setPixelFont(ui->Label2, platform::kTimesNewRoman, 32);
    platform::setPixelFont(ui->BitBtn1, platform::kTimesNewRoman, 35, boldItalic);
    platform::setPixelFont(ui->BitBtn2, platform::kTimesNewRoman, 35, boldItalic);
    ui->BitBtn2->setIcon(resources::picture(resources::kNew, ui->BitBtn2->iconSize()));
    ui->BitBtn1->setIcon(resources::picture(resources::kCancel, ui->BitBtn1->iconSize()));
    ui->Image1->setPixmap(resources::picture(resources::kSearch, ui->Image1->size()));
    ui->Image1->installEventFilter(this);
    for (QLabel *label : {ui->Label3, ui->Label4})
        label->adjustSize();
    ui->N5->setSeparator(true);
    platform::liftLengthLimits(*this);

    ui->StringGrid1->setUpForTickets(&m_book.table());

    // The menu sees its shortcut keys before the focused text control does.
    auto *shortcutsFirst
        = new MenuShortcutsFirst({ui->N3, ui->N4, ui->N16, ui->N9, ui->N10, ui->N6, ui->N2}, this);
    shortcutsFirst->watch(ui->Edit1);
    shortcutsFirst->watch(ui->ComboBox1);
    shortcutsFirst->watch(ui->ComboBox1->lineEdit());

    ui->BitBtn1->setFocus();
}

void TForm1::connectHandlers()
{
    connect(ui->StringGrid1, &TicketGrid::picked, this, &TForm1::StringGrid1Click);
    connect(ui->StringGrid1, &TicketGrid::doubleClickedAnywhere, this,
            &TForm1::StringGrid1DblClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    connect(ui->ComboBox1, &QComboBox::editTextChanged, this, &TForm1::fieldListTextChanged);
    connect(ui->ComboBox1, &QComboBox::activated, this, &TForm1::fieldListItemChosen);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui->N3, &QAction::triggered, this, &TForm1::BitBtn2Click);
    connect(ui->N4, &QAction::triggered, this, &TForm1::BitBtn1Click);
    connect(ui->N16, &QAction::triggered, this, &TForm1::N16Click);
    connect(ui->N9, &QAction::triggered, this, &TForm1::N9Click);
    connect(ui->N10, &QAction::triggered, this, &TForm1::N10Click);
    connect(ui->N6, &QAction::triggered, this, &TForm1::N6Click);
    connect(ui->N8, &QAction::triggered, this, &TForm1::N8Click);
    connect(ui->N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(ui->N11, &QAction::triggered, this, &TForm1::N11Click);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Image1 && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton
            && ui->Image1->rect().contains(mouse->position().toPoint()))
            Image1Click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- Start-up, clock, register file -------------------------------------------------------

void TForm1::FormCreate()
{
    for (int c = 0; c < kColumnCount; ++c)
        table().setCell(c, 0, QString::fromUtf16(kHeaderTexts[c]));
    {
        const QSignalBlocker quiet(ui->ComboBox1);
        ui->ComboBox1->clear();
        ui->ComboBox1->addItems(searchFieldCaptions());
        ui->ComboBox1->setCurrentIndex(0);
    }
    vars().NextTicketNo = 1;
    vars().SelectedRow = 1;
    Open();
}

void TForm1::Timer1Timer()
{
    const QDateTime now = m_clock.now();
    vars().TodayText = platform::DateText(now.date());
    ui->Label1->setText(platform::TimeText(now.time()));
    ui->Label1->adjustSize();
    ui->Label2->setText(platform::DateText(now.date()));
    ui->Label2->adjustSize();
    // The date text is always DD.MM.YYYY, so these readings cannot fail; should they,
    // the variables keep their values rather than raising an error box every tick.
    const QString date = ui->Label2->text();
    qint32 number = 0;
    if (!platform::tryStrToInt(datePiece(QStringView(date), kMonthPiece), number))
        return;
    vars().CurrentMonth = number;
    if (platform::tryStrToInt(datePiece(QStringView(date), kYearPiece), number))
        vars().CurrentYear = number;
}

void TForm1::Save()
{
    m_book.save();
}

void TForm1::Open()
{
    if (m_book.open() != RegisterFile::OpenResult::Opened)
        platform::ShowMessage(openFailedMessage());
}

void TForm1::N9Click()
{
    Save();
}

void TForm1::N10Click()
{
    Open();
}

// --- Grid -----------------------------------------------------------------------------------

void TForm1::StringGrid1Click()
{
    vars().SelectedRow = ui->StringGrid1->selectionBottomRow();
}

void TForm1::StringGrid1DblClick()
{
    // The press before the double click has already selected the row under the mouse; a
    // double click on the header row keeps the selection as it was.
    vars().SelectedRow = ui->StringGrid1->selectionBottomRow();
    m_dialogs.Form3->editSelectedTicket();
}

// --- Search bar ---------------------------------------------------------------------------

// Typing into the field list changes its text; choosing an item changes the text when the
// item shows another and then reports the choice, and so does leaving the list after typing an
// item's name. The search runs once for each: a choice that the change of the text has just
// searched for is not searched again.
void TForm1::fieldListTextChanged()
{
    Edit1Change();
    m_itemSearchedBeforeChoice = fieldListItem(ui->ComboBox1);
}

void TForm1::fieldListItemChosen(int item)
{
    const bool searched = m_itemSearchedBeforeChoice == item;
    m_itemSearchedBeforeChoice = -1;
    if (!searched)
        Edit1Change();
}

// --- Commands -----------------------------------------------------------------------------

void TForm1::BitBtn1Click()
{
    const int row = vars().SelectedRow;
    if (!tickets::holdsTicket(table(), row)) {
        platform::ShowMessage(QStringLiteral("В данной строчке нет записей"));
        return;
    }
    if (!platform::ConfirmYesCancel(
            QStringLiteral("Вы действительно хотите удалить данную запись?")))
        return;
    // The grid keeps its selection: the selected row now shows the ticket that followed.
    m_book.deleteTicket(row);
}

void TForm1::BitBtn2Click()
{
    dialogs::TForm2 *dialog = m_dialogs.Form2;
    // The dialog's date comes from the clock now, not from TodayText, which the clock's
    // timer refreshes only every half second.
    dialog->prepareForNewTicket(m_clock.now().date());
    if (!dialog->isVisible())
        dialog->exec();
}

void TForm1::Edit1Change()
{
    m_itemSearchedBeforeChoice = -1;
    const std::optional<int> found
        = tickets::searchNewText(table(), vars(), searchColumn(ui->ComboBox1), ui->Edit1->text());
    if (found) {
        ui->StringGrid1->moveToRow(*found);
        return;
    }
    platform::ShowMessage(kNotFound);
    // The next character typed starts a new search text.
    ui->Edit1->selectAll();
}

void TForm1::Button1Click()
{
    // Emptying a non-empty text is a change: the search then finds row 1.
    ui->Edit1->clear();
}

void TForm1::Button2Click()
{
    m_itemSearchedBeforeChoice = -1;
    const std::optional<int> found
        = tickets::searchNextMatch(table(), vars(), searchColumn(ui->ComboBox1), ui->Edit1->text());
    if (!found) {
        platform::ShowMessage(kNotFound);
        return;
    }
    ui->StringGrid1->moveToRow(*found);
}

void TForm1::Image1Click()
{
    m_itemSearchedBeforeChoice = -1;
    const std::optional<int> found
        = tickets::findClientName(table(), vars().RecordCount, ui->Edit1->text());
    if (found)
        ui->StringGrid1->moveToRow(*found);
}

void TForm1::N6Click()
{
    const int row = vars().SelectedRow;
    if (table().cell(colTicketNo, row).isEmpty()) {
        platform::ShowMessage(QStringLiteral("Данное поле пустое!"));
        return;
    }
    if (!platform::ConfirmYesCancel(
            QStringLiteral("Вы действительно хотите напечатать квитанцию для данной записи?")))
        return;
    // The receipt fonts live on the print prompt's hidden labels.
    receipts::printIntakeReceipt(m_book, row, m_dialogs.Form5->receiptFonts(), m_printDialog, this);
}

void TForm1::N8Click()
{
    m_dialogs.Form7->editReceiptLines();
}

void TForm1::N16Click()
{
    m_dialogs.Form4->presetPeriod(vars().CurrentMonth, vars().CurrentYear);
    m_dialogs.Form4->exec();
}

void TForm1::N2Click()
{
    m_dialogs.AboutBox->exec();
}

void TForm1::N11Click()
{
    close();
}

} // namespace mainwindow
