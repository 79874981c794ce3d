// The print prompt shown after a new ticket, used as the person at the counter uses it.
#include "AnsweringPrintDialog.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "receipts/Receipt.h"
#include "receipts/Unit5.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace tickets;
using receipts::FixedMetricSurface;
using testsupport::AnsweringPrintDialog;

namespace {

// The text every failure must show, whatever its cause, converted once for the comparisons.
const QString kFailure = QString::fromUtf16(receipts::kPrintFailureMessage);

// Adds a ticket as the newest one. The count is raised before it is used, so it is also the new
// ticket's row: the first ticket goes to row 1, the second to row 2. The receipt mark stays empty.
void addTicket(TicketContents &reg, const QString &number, const QString &kit)
{
    const int row = ++reg.vars.RecordCount;
    reg.table.setCell(colTicketNo, row, number);
    reg.table.setCell(colClientName, row, QStringLiteral("Клиент ") + number);
    reg.table.setCell(colIntakeDate, row, QStringLiteral("05.03.2009"));
    reg.table.setCell(colKit, row, kit);
}

} // namespace

// The prompt is driven here without any printer: AnsweringPrintDialog stands in for the system's
// dialog, answers as the test tells it to and keeps the surfaces that were printed on. init()
// makes a book with two tickets and a fresh prompt. Each test sets the dialog's outcome, shows the
// prompt and presses a button, then checks the drawn texts, the receipt marks in the book and
// whether the prompt is still open.
class PrintPromptTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void yesPrintsTheNewestTicketAndCloses();
    void receiptFontsComeFromTheHiddenLabels_data();
    void receiptFontsComeFromTheHiddenLabels();
    void noMarksTheTicketAndCloses();
    void cancelledDialogLeavesThePromptOpen();
    void failureIsReportedAndThePromptStaysOpen_data();
    void failureIsReportedAndThePromptStaysOpen();
    void showingEndsTheNewTicketDialogAndFocusesYes();

private:
    std::unique_ptr<testsupport::WorkingFolder> m_folder;
    std::unique_ptr<TicketBook> m_book;
    std::unique_ptr<receipts::TForm5> m_prompt;
    // The prompt holds this object's address. As a later member it is destroyed before m_prompt
    // would be, so cleanup() has to delete the prompt first.
    AnsweringPrintDialog m_dialog;

    // Finds a button by its object name: BitBtn1 is "Да", BitBtn2 is "Нет".
    QPushButton *button(const char *name) { return m_prompt->findChild<QPushButton *>(name); }
};

void PrintPromptTest::init()
{
    m_folder = std::make_unique<testsupport::WorkingFolder>();
    m_book = std::make_unique<TicketBook>();
    // The two kits share no letter, so the words printed for the kit show which ticket was taken.
    addTicket(m_book->contents(), QStringLiteral("1"), QStringLiteral("Т;"));
    addTicket(m_book->contents(), QStringLiteral("2"), QStringLiteral("К;З;"));
    m_prompt = std::make_unique<receipts::TForm5>(*m_book);
    // Assigning a new object clears the runs, surfaces and settings left by the test before.
    m_dialog = AnsweringPrintDialog();
    m_prompt->setPrintDialog(&m_dialog);
}

void PrintPromptTest::cleanup()
{
    m_prompt.reset();
    // The prompt changes the book in memory only and must not write the data file. The check needs
    // the folder, so it comes before the folder is released.
    QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("base.dat"))));
    m_folder.reset();
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

void PrintPromptTest::yesPrintsTheNewestTicketAndCloses()
{
    m_prompt->show();
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);

    QCOMPARE(m_dialog.runs, 1);
    QCOMPARE(m_dialog.lastParent, m_prompt.get());
    // The dialog keeps its surfaces after the run, so they can be examined once the prompt has
    // closed.
    const FixedMetricSurface &surface = *m_dialog.surfaces.at(0);
    QCOMPARE(surface.documentName, QStringLiteral("Квитанция №2"));
    const QStringList texts = surface.texts();
    QVERIFY(texts.contains(QString(32, u' ') + QStringLiteral("Квитанция №2")));
    QVERIFY(texts.contains(QStringLiteral("Клиент 2")));
    // The "К" of ticket 2 is printed as this word. The word for "Т", which only ticket 1 has, must
    // not appear.
    QVERIFY(texts.contains(QStringLiteral("аккумулятор; ")));
    QVERIFY(!texts.contains(QStringLiteral("телефон; ")));
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 2), QStringLiteral("+"));
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 1), QString());
    QVERIFY(!m_prompt->isVisible());
}

void PrintPromptTest::receiptFontsComeFromTheHiddenLabels_data()
{
    // Each hidden label as designed, and a run of the receipt printed in its font.
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("run");
    QTest::newRow("title") << "Label2" << 20 << true << false
                           << QString(32, u' ') + QStringLiteral("Квитанция №2");
    QTest::newRow("date") << "Label3" << 16 << false << true << " от 05.03.2009г.";
    QTest::newRow("header") << "Label4" << 14 << false << true << QString(53, u' ') + "Фирма";
    QTest::newRow("caption") << "Label5" << 12 << true << false
                             << QString(37, u' ') + QStringLiteral("Ф.И.О.: ");
    QTest::newRow("value") << "Label6" << 12 << false << true << "Клиент 2";
}

void PrintPromptTest::receiptFontsComeFromTheHiddenLabels()
{
    QFETCH(QString, label);
    QFETCH(int, points);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, run);
    // The header row of the data looks for this name. It is set in every row, as it doesn't
    // disturb the others.
    m_book->contents().vars.ReceiptFirm = QStringLiteral("Фирма");
    QLabel *carrier = m_prompt->findChild<QLabel *>(label);
    QVERIFY(carrier);
    // The label is never shown to the user; it only carries the font for its part of the receipt.
    QVERIFY(!carrier->isVisible());
    const QFont designed = carrier->font();
    QCOMPARE(designed.family(), QStringLiteral("Times New Roman"));
    QCOMPARE(designed.pointSize(), points);
    QCOMPARE(designed.bold(), bold);
    QCOMPARE(designed.italic(), italic);

    // A font set on the label is the font the receipt's run is printed in.
    QFont changed = designed;
    // None of the designed sizes (20, 16, 14 and 12) is 30, so a run printed at 30 points can only
    // have taken its font from the label.
    changed.setPointSize(30);
    carrier->setFont(changed);
    m_prompt->show();
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);

    const QList<FixedMetricSurface::Drawn> &drawn = m_dialog.surfaces.at(0)->drawn;
    // The run must equal a whole drawn text, leading spaces included, so a changed indent fails
    // here too.
    const auto printed
        = std::find_if(drawn.begin(), drawn.end(),
                       [&](const FixedMetricSurface::Drawn &d) { return d.text == run; });
    QVERIFY2(printed != drawn.end(), qPrintable(run));
    QCOMPARE(printed->font, changed);
}

void PrintPromptTest::noMarksTheTicketAndCloses()
{
    // The mark starts as "+", so the test shows that "Нет" overwrites an earlier answer and
    // doesn't merely fill an empty cell.
    m_book->contents().table.setCell(colReceiptMark, 2, QStringLiteral("+"));
    m_prompt->show();
    QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);

    QCOMPARE(m_dialog.runs, 0);
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 2), QStringLiteral("-"));
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 1), QString());
    QVERIFY(!m_prompt->isVisible());
}

void PrintPromptTest::cancelledDialogLeavesThePromptOpen()
{
    testsupport::ModalAnswerer answerer;
    m_dialog.outcome = AnsweringPrintDialog::Outcome::Cancelled;
    m_prompt->show();
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);

    QCOMPARE(m_dialog.runs, 1);
    QVERIFY(m_prompt->isVisible());
    // A cancelled dialog is neither answer, so the mark stays empty, without "+" or "-".
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 2), QString());
    QCOMPARE(answerer.unexpected(), QStringList());

    // The user can still answer "Да" or "Нет".
    m_dialog.outcome = AnsweringPrintDialog::Outcome::Chosen;
    // The same prompt is pressed again without being reopened, which shows that cancelling left it
    // usable.
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 2), QStringLiteral("+"));
    QVERIFY(!m_prompt->isVisible());
}

void PrintPromptTest::failureIsReportedAndThePromptStaysOpen_data()
{
    using Failure = FixedMetricSurface::Failure;
    using Outcome = AnsweringPrintDialog::Outcome;
    QTest::addColumn<bool>("withDialog");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<Failure>("failure");

    // The rows follow the course of a print: no printer to choose, then a failure at opening, at a
    // page break and at the hand-over. The last row takes the dialog away altogether. All of them
    // must end in the same message.
    QTest::newRow("no printer set up") << true << Outcome::NoPrinter << Failure::None;
    QTest::newRow("printer cannot be opened") << true << Outcome::Chosen << Failure::AtBegin;
    QTest::newRow("page cannot be started") << true << Outcome::Chosen << Failure::AtNewPage;
    QTest::newRow("job not handed over") << true << Outcome::Chosen << Failure::AtEnd;
    QTest::newRow("no print dialog given") << false << Outcome::Chosen << Failure::None;
}

void PrintPromptTest::failureIsReportedAndThePromptStaysOpen()
{
    QFETCH(bool, withDialog);
    QFETCH(AnsweringPrintDialog::Outcome, outcome);
    QFETCH(FixedMetricSurface::Failure, failure);

    m_dialog.outcome = outcome;
    m_dialog.failure = failure;
    // A page so short that the page break comes at the first line end.
    m_dialog.pageHeight = 50;
    if (!withDialog)
        m_prompt->setPrintDialog(nullptr);
    // With "-" in place beforehand, a mark set too early, before the job was handed over, would
    // show up as "+".
    m_book->contents().table.setCell(colReceiptMark, 2, QStringLiteral("-"));
    testsupport::ModalAnswerer answerer;
    answerer.pressInMessageBox(QStringLiteral("OK"));
    m_prompt->show();
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
    QTRY_VERIFY(answerer.settled());

    QCOMPARE(answerer.messageTexts(), QStringList {kFailure});
    QCOMPARE(answerer.messageBoxes().at(0).title, QStringLiteral("Tolvik"));
    QCOMPARE(answerer.unexpected(), QStringList());
    QVERIFY(m_prompt->isVisible());
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 2), QStringLiteral("-"));
    // At a page break the job has begun and part of the receipt is already drawn, so it must be
    // aborted and not finished as a partial print.
    if (failure == FixedMetricSurface::Failure::AtNewPage)
        QVERIFY(m_dialog.surfaces.at(0)->aborted);
    m_prompt->close();
}

void PrintPromptTest::showingEndsTheNewTicketDialogAndFocusesYes()
{
    // The spy is set up before the prompt is shown, because the signal is expected from showing
    // it.
    QSignalSpy closeRequests(m_prompt.get(), &receipts::TForm5::newTicketDialogCloseRequested);
    m_prompt->show();
    // Without an active window Qt reports no focus widget, so the wait has to come before the
    // focus checks.
    QVERIFY(QTest::qWaitForWindowActive(m_prompt.get()));
    QCOMPARE(closeRequests.count(), 1);
    QCOMPARE(QApplication::focusWidget(), button("BitBtn1"));

    // Tab to "Нет", close, and open again: "Да" has the focus once more.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button("BitBtn2"));
    m_prompt->close();
    m_prompt->show();
    QVERIFY(QTest::qWaitForWindowActive(m_prompt.get()));
    // Each showing asks for the new-ticket dialog to be closed, so the count goes from 1 to 2 with
    // the second one.
    QCOMPARE(closeRequests.count(), 2);
    QCOMPARE(QApplication::focusWidget(), button("BitBtn1"));

    // Enter answers the focused button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // One run of the print dialog proves that Enter pressed "Да": "Нет" would have left the count
    // at 0 and the mark at "-".
    QCOMPARE(m_dialog.runs, 1);
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 2), QStringLiteral("+"));
    QVERIFY(!m_prompt->isVisible());
}

TOLVIK_TEST_CLASS(PrintPromptTest)
#include "test_PrintPrompt.moc"
