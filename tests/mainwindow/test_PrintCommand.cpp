// The menu command "Печать" of the main window, used as the person at the counter uses it.
#include "../receipts/AnsweringPrintDialog.h"
#include "MainWindowHarness.h"
#include "TestMain.h"
#include "receipts/Receipt.h"
#include "receipts/Unit5.h"

#include <QPushButton>
#include <QTest>

using namespace tickets;
using receipts::FixedMetricSurface;
using testsupport::AnsweringPrintDialog;

namespace {

const QString kConfirmation
    = QStringLiteral("Вы действительно хотите напечатать квитанцию для данной записи?");
const QString kEmpty = QStringLiteral("Данное поле пустое!");
// Taken from the program's own constant, while the two texts above are spelled out, so a change of
// their wording in the program makes these tests fail.
const QString kFailure = QString::fromUtf16(receipts::kPrintFailureMessage);

// Two tickets in base.dat, the second one marked "-" at its print prompt.
void writeRegister()
{
    TicketTable table;
    ProgramVariables vars;
    const QStringList numbers = {QStringLiteral("7"), QStringLiteral("8")};
    for (int row = 1; row <= 2; ++row) {
        // Table rows count from 1 and the list from 0: row 1 gets ticket 7 and row 2 gets ticket
        // 8. As numbers and rows differ, a mix-up of the two shows.
        table.setCell(colTicketNo, row, numbers.at(row - 1));
        table.setCell(colClientName, row, QStringLiteral("Клиент %1").arg(row));
        table.setCell(colIntakeDate, row, QStringLiteral("04.03.2009"));
        table.setCell(colStatus, row, QStringLiteral("-"));
    }
    // The kits differ so that the printed words tell the tickets apart: "Т;" gives "телефон; " on
    // the receipt.
    table.setCell(colKit, 1, QStringLiteral("Т;"));
    table.setCell(colKit, 2, QStringLiteral("К;З;"));
    table.setCell(colReceiptMark, 2, QStringLiteral("-"));
    // Must agree with the rows filled above; init() checks the same count after the program has
    // read the file.
    vars.RecordCount = 2;
    vars.NextTicketNo = 9;
    vars.ReceiptMaster = QStringLiteral("Мастер Петров");
    QVERIFY(RegisterFile().save(table, vars));
}

} // namespace

class PrintCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowWithoutTicketNumberIsRefused();
    void cancelledConfirmationDoesNothing();
    void noPrinterSetUpShowsTheFailure();
    void printsTheSelectedTicket();

private:
    void selectRow(int row);
    void pressCtrlP();

    // Owns the program; m_answerer and m_form1 point into it and are valid until cleanup() resets
    // it.
    std::unique_ptr<testsupport::MainWindowHarness> m_app;
    testsupport::ModalAnswerer *m_answerer = nullptr;
    mainwindow::TForm1 *m_form1 = nullptr;
    QByteArray m_fileBefore;
};

// Runs once, before the first init(), so the variable is set before any program window exists.
void PrintCommandTest::initTestCase()
{
    // No printing service answers here, so this computer has no printer set up.
    qputenv("CUPS_SERVER", QByteArrayLiteral("/nonexistent/tolvik-tests/cups.sock"));
}

void PrintCommandTest::init()
{
    m_app = std::make_unique<testsupport::MainWindowHarness>();
    // One day after the tickets' intake date, so a receipt dated 04.03.2009 must have taken its
    // date from the ticket and not from the clock.
    m_app->clock.set(QDateTime(QDate(2009, 3, 5), QTime(10, 30, 0)));
    m_answerer = &m_app->answerer;
    // The register has to be on disk before launch(), which reads it. Its bytes are kept for the
    // comparison in cleanup().
    writeRegister();
    m_fileBefore = testsupport::readFile(QStringLiteral("base.dat"));
    QVERIFY(m_app->launch());
    m_form1 = m_app->form;
    QCOMPARE(m_form1->vars().RecordCount, 2);
}

void PrintCommandTest::cleanup()
{
    // The command never writes the register file.
    QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), m_fileBefore);
    TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
    m_app.reset();
    m_form1 = nullptr;
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

void PrintCommandTest::selectRow(int row)
{
    mainwindow::TicketGrid *grid = m_app->grid;
    // The grid's model counts from 0, so table row 3 is index 2.
    const QModelIndex index = grid->model()->index(row - 1, 1);
    // Scrolls first, because the click goes to a point in the viewport and would miss a row
    // outside the visible part.
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    QCOMPARE(m_form1->vars().SelectedRow, row);
}

void PrintCommandTest::pressCtrlP()
{
    QTest::keyClick(m_form1, Qt::Key_P, Qt::ControlModifier);
}

void PrintCommandTest::rowWithoutTicketNumberIsRefused()
{
    AnsweringPrintDialog dialog;
    m_form1->setPrintDialog(dialog);
    // The register holds two records, so row 3 is an empty line of the grid without a ticket
    // number.
    selectRow(3);
    m_answerer->pressInMessageBox(QStringLiteral("OK"));
    pressCtrlP();
    // Waits in the event loop until the queued answer has been used, so the test does not depend
    // on the box being finished when the key press returns.
    QTRY_VERIFY(m_answerer->settled());

    QCOMPARE(m_answerer->messageTexts(), QStringList {kEmpty});
    QCOMPARE(m_answerer->messageBoxes().at(0).title, QStringLiteral("Tolvik"));
    QCOMPARE(m_answerer->unexpected(), QStringList());
    // The refusal comes before the print dialog, and the row gets no receipt mark.
    QCOMPARE(dialog.runs, 0);
    QCOMPARE(m_form1->table().cell(colReceiptMark, 3), QString());
}

void PrintCommandTest::cancelledConfirmationDoesNothing()
{
    AnsweringPrintDialog dialog;
    m_form1->setPrintDialog(dialog);
    // Row 2 already carries "-", so the last check shows that cancelling neither clears the mark
    // nor turns it into "+".
    selectRow(2);
    m_answerer->pressInMessageBox(QStringLiteral("Cancel"));
    pressCtrlP();
    QTRY_VERIFY(m_answerer->settled());

    QCOMPARE(m_answerer->unexpected(), QStringList());
    QCOMPARE(m_answerer->messageBoxes().size(), 1);
    const testsupport::SeenBox &box = m_answerer->messageBoxes().at(0);
    QCOMPARE(box.text, kConfirmation);
    QCOMPARE(box.title, QStringLiteral("Confirm"));
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.defaultButton, QStringLiteral("&Yes"));
    QCOMPARE(dialog.runs, 0);
    QCOMPARE(m_form1->table().cell(colReceiptMark, 2), QStringLiteral("-"));
}

// With the program's own print dialog: it is not shown, only the failure.
void PrintCommandTest::noPrinterSetUpShowsTheFailure()
{
    // No setPrintDialog() here, unlike in the other tests, so the program's own dialog stays in
    // use. The answers are queued in the order of the boxes: confirmation, then failure.
    selectRow(1);
    m_answerer->pressInMessageBox(QStringLiteral("&Yes"));
    m_answerer->pressInMessageBox(QStringLiteral("OK"));
    pressCtrlP();
    QTRY_VERIFY(m_answerer->settled());

    QCOMPARE(m_answerer->messageTexts(), (QStringList {kConfirmation, kFailure}));
    QCOMPARE(m_answerer->messageBoxes().at(1).title, QStringLiteral("Tolvik"));
    // A print dialog on screen would be listed here as a window nobody expected.
    QCOMPARE(m_answerer->unexpected(), QStringList());
    QCOMPARE(m_form1->table().cell(colReceiptMark, 1), QString());
}

void PrintCommandTest::printsTheSelectedTicket()
{
    AnsweringPrintDialog dialog;
    m_form1->setPrintDialog(dialog);
    // Two selections in turn: the receipt must follow the later one, row 1 with ticket 7, and not
    // the row chosen before.
    selectRow(2);
    selectRow(1);
    m_answerer->pressInMessageBox(QStringLiteral("&Yes"));
    pressCtrlP();
    QTRY_VERIFY(m_answerer->settled());
    QTRY_COMPARE(dialog.runs, 1);

    QCOMPARE(m_answerer->unexpected(), QStringList());
    QCOMPARE(dialog.lastParent, m_form1);
    const FixedMetricSurface &surface = *dialog.surfaces.at(0);
    QCOMPARE(surface.documentName, QStringLiteral("Квитанция №7"));
    const QStringList texts = surface.texts();
    // The texts are compared with their leading spaces, since these place the line on the page: 32
    // before the title, 53 before the header line.
    QCOMPARE(texts.at(0), QString(32, u' ') + QStringLiteral("Квитанция №7"));
    QCOMPARE(texts.at(1), QStringLiteral(" от 04.03.2009г."));
    QCOMPARE(texts.at(2), QString(53, u' ') + QStringLiteral("Мастер Петров"));
    QVERIFY(texts.contains(QStringLiteral("Клиент 1")));
    QVERIFY(texts.contains(QStringLiteral("телефон; ")));
    // The battery belongs to neither the kit of row 1 nor its receipt, so parts that were not
    // handed in must not be listed.
    QVERIFY(!texts.contains(QStringLiteral("аккумулятор; ")));
    // The fonts are those of the print prompt's hidden labels.
    QCOMPARE(surface.drawn.at(0).font, m_form1->dialogs().Form5->receiptFonts().title);
    QCOMPARE(surface.drawn.at(2).font, m_form1->dialogs().Form5->receiptFonts().header);
    QCOMPARE(m_form1->table().cell(colReceiptMark, 1), QStringLiteral("+"));
    // Printing marks the printed ticket alone; the other keeps its "-" until its own receipt is
    // printed below.
    QCOMPARE(m_form1->table().cell(colReceiptMark, 2), QStringLiteral("-"));

    // The print prompt prints through the same dialog.
    m_form1->dialogs().Form5->show();
    QTest::mouseClick(m_form1->dialogs().Form5->findChild<QPushButton *>(QStringLiteral("BitBtn1")),
                      Qt::LeftButton);
    QCOMPARE(dialog.runs, 2);
    // Row 1 is still the selected one, yet ticket 8 of row 2 is printed: the prompt does not
    // follow the selection in the grid.
    QCOMPARE(dialog.surfaces.at(1)->documentName, QStringLiteral("Квитанция №8"));
    QCOMPARE(m_form1->table().cell(colReceiptMark, 2), QStringLiteral("+"));
}

TOLVIK_TEST_CLASS(PrintCommandTest)
#include "test_PrintCommand.moc"
