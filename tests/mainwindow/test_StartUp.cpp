// Start-up, the clock, the grid's picked row, the menu's file commands, About and leaving.
#include "MainWindowHarness.h"
#include "TestMain.h"
#include "dialogs/Unit2.h"
#include "dialogs/Unit3.h"
#include "dialogs/Unit7.h"
#include "mainwindow/Unit6.h"
#include "receipts/Unit5.h"
#include "reports/Unit4.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tickets;
using testsupport::MainWindowHarness;
using testsupport::ModalAnswerer;

namespace {

// Writes a register of `count` tickets numbered 1..count into base.dat.
void writeRegister(int count, qint32 nextTicketNo)
{
    // Goes through the program's own save, so the file has the layout start-up expects.
    TicketTable table;
    ProgramVariables vars;
    for (int row = 1; row <= count; ++row) {
        table.setCell(colTicketNo, row, QString::number(row));
        table.setCell(colClientName, row, QStringLiteral("Клиент %1").arg(row));
        table.setCell(colIntakeDate, row, QStringLiteral("05.03.2009"));
    }
    vars.RecordCount = count;
    // Independent of the count, so a test can store 3 tickets and the next number 7.
    vars.NextTicketNo = nextTicketNo;
    vars.ReceiptFirm = QStringLiteral("Фирма");
    QVERIFY(RegisterFile().save(table, vars));
}

// Table rows count from 1, with the headings in row 0, while model rows count from 0: table row 3
// is model row 2. The point is in viewport coordinates, where the clicks are sent.
QPoint rowCentre(mainwindow::TicketGrid *grid, int tableRow)
{
    return grid->visualRect(grid->model()->index(tableRow - 1, 1)).center();
}

} // namespace

// Each test builds its own MainWindowHarness as a local, so the program is torn down before
// cleanup() looks for windows left open. Where a register is needed it is written before
// createWindows() or launch(), because the file is read while the windows are made.
// createWindows() is enough for checks of state; launch() also shows the main window, which the
// clicks and key presses need. Handlers for modal boxes are registered before the action that
// opens them, since that action returns after the box has closed.
class StartUpTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void missingRegisterReportsBeforeAnyWindow();
    void storedTicketsFillTheGrid();
    void windowsAreCreatedHidden();
    void clockKeepsTodayAcrossMidnight();
    void clickShiftBlockAndKeysSetSelectedRow();
    void headerDragKeepsColumnNumbers();
    void saveAndLoadFromTheMenu();
    void aboutBoxOpensAndCloses();
    void exitClosesTheMainWindow();
};

void StartUpTest::cleanup()
{
    // Waits, as a window may need the event loop to close; on failure the message names those
    // still open.
    QTRY_VERIFY2(testsupport::visibleTopLevelWindows().isEmpty(),
                 qPrintable(testsupport::visibleTopLevelWindows().join(u',')));
}

void StartUpTest::missingRegisterReportsBeforeAnyWindow()
{
    MainWindowHarness app;
    QStringList windowsAtMessage;
    // Looks at the windows from inside the message, the moment at which the order of creation can
    // be seen.
    app.answerer.handleWith([&windowsAtMessage](QWidget *box) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // Leaves out the box itself and helper widgets, so the list holds the main form and
            // the dialogs that exist by now.
            if (w != box && (qobject_cast<mainwindow::TForm1 *>(w) || w->inherits("QDialog"))
                && !w->inherits("QMessageBox"))
                windowsAtMessage << QString::fromLatin1(w->metaObject()->className());
        }
        // The box itself is the one visible window expected.
        windowsAtMessage
            << QStringLiteral("visible:%1").arg(testsupport::visibleTopLevelWindows().size());
        ModalAnswerer::clickLater(static_cast<QMessageBox *>(box)->buttons().first());
    });
    // The message comes up in here, so the handler had to be ready before.
    app.createWindows();
    TOLVIK_VERIFY_ALL_ANSWERED(app.answerer);
    // Only the main window exists, not yet shown; only the message box is on screen.
    QCOMPARE(windowsAtMessage,
             (QStringList {QStringLiteral("mainwindow::TForm1"), QStringLiteral("visible:1")}));

    mainwindow::TForm1 &form = *app.form;
    QCOMPARE(form.vars().RecordCount, 0);
    QCOMPARE(form.vars().NextTicketNo, 1);
    // Row 1 is picked even without tickets; row 0 holds the headings.
    QCOMPARE(form.vars().SelectedRow, 1);
    QCOMPARE(form.table().cell(colTicketNo, 0), QStringLiteral("№ кв."));
    QCOMPARE(form.table().cell(colReceiptMark, 0), QStringLiteral("Кв"));
    auto *list = form.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    QCOMPARE(list->count(), 7);
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(list->currentText(), QStringLiteral("№ квитанции"));
    QCOMPARE(list->itemText(6), QStringLiteral("Дата приема"));
}

void StartUpTest::storedTicketsFillTheGrid()
{
    MainWindowHarness app;
    // 7 instead of 4 shows that the next number is read from the file and not counted from the
    // tickets.
    writeRegister(3, 7);
    QVERIFY(app.launch());
    TOLVIK_VERIFY_ALL_ANSWERED(app.answerer);
    mainwindow::TForm1 &form = *app.form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Tolvik"));
    QCOMPARE(form.vars().RecordCount, 3);
    QCOMPARE(form.vars().NextTicketNo, 7);
    QCOMPARE(form.vars().ReceiptFirm, QStringLiteral("Фирма"));
    mainwindow::TicketGrid *grid = app.grid;
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ФИО"));
    // Model row 2 is table row 3, the last ticket.
    QCOMPARE(grid->model()->index(2, 1).data().toString(), QStringLiteral("Клиент 3"));
    QCOMPARE(grid->columnWidth(0), 44);
    QCOMPARE(grid->columnWidth(14), 25);
    QCOMPARE(grid->rowHeight(0), 24);
    QCOMPARE(grid->rowHeight(5000), 24);
    // The grid has a row for each possible ticket, whatever the file holds.
    QCOMPARE(grid->model()->rowCount(), kMaxTickets);
    QVERIFY(form.focusWidget() == form.findChild<QPushButton *>(QStringLiteral("BitBtn1")));
    form.close();
}

void StartUpTest::windowsAreCreatedHidden()
{
    MainWindowHarness app;
    writeRegister(1, 2);
    app.createWindows();
    const mainwindow::TForm1::Dialogs &windows = app.form->dialogs();
    const QList<QWidget *> dialogs = {windows.Form2, windows.Form3,    windows.Form4,
                                      windows.Form5, windows.AboutBox, windows.Form7};
    for (QWidget *dialog : dialogs) {
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        // The main window is the parent, so the dialogs are destroyed with it.
        QCOMPARE(dialog->parentWidget(), app.form);
    }
    QCOMPARE(windows.Form2->windowTitle(), QStringLiteral("Новая квитанция"));
    QCOMPARE(windows.Form3->windowTitle(), QStringLiteral("Редактирование"));
    QCOMPARE(windows.Form4->windowTitle(), QStringLiteral("Отчеты"));
    QCOMPARE(windows.Form5->windowTitle(), QStringLiteral("Печать"));
    QCOMPARE(windows.AboutBox->windowTitle(), QStringLiteral("About"));
    QCOMPARE(windows.Form7->windowTitle(), QStringLiteral("Настройка квитанции"));
}

void StartUpTest::clockKeepsTodayAcrossMidnight()
{
    MainWindowHarness app;
    writeRegister(0, 1);
    // Three tenths of a second before midnight on the last day of the year, so the next date
    // changes day, month and year.
    app.clock.set(QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59, 700)));
    app.createWindows();
    mainwindow::TForm1 &form = *app.form;
    auto *time = form.findChild<QLabel *>(QStringLiteral("Label1"));
    auto *date = form.findChild<QLabel *>(QStringLiteral("Label2"));
    // Until the first tick the clock shows nothing.
    QVERIFY(time->text().isEmpty());
    QVERIFY(form.vars().TodayText.isEmpty());
    QCOMPARE(form.vars().CurrentMonth, 0);

    // Waits for the program's own timer; the date comes from the clock set above.
    QTRY_COMPARE_WITH_TIMEOUT(date->text(), QStringLiteral("31.12.2009"), 2000);
    QCOMPARE(form.vars().TodayText, QStringLiteral("31.12.2009"));
    QCOMPARE(form.vars().CurrentMonth, 12);
    QCOMPARE(form.vars().CurrentYear, 2009);
    // The exact format is left open; 59 stands in both minutes and seconds.
    QVERIFY2(time->text().contains(QStringLiteral("59")), qPrintable(time->text()));

    app.clock.set(QDateTime(QDate(2010, 1, 1), QTime(0, 0, 0, 200)));
    QTRY_COMPARE_WITH_TIMEOUT(form.vars().TodayText, QStringLiteral("01.01.2010"), 2000);
    QCOMPARE(date->text(), QStringLiteral("01.01.2010"));
    QCOMPARE(form.vars().CurrentMonth, 1);
    QCOMPARE(form.vars().CurrentYear, 2010);
}

void StartUpTest::clickShiftBlockAndKeysSetSelectedRow()
{
    MainWindowHarness app;
    writeRegister(8, 9);
    QVERIFY(app.launch());
    mainwindow::TForm1 &form = *app.form;
    mainwindow::TicketGrid *grid = app.grid;
    QWidget *cells = grid->viewport();

    QTest::mouseClick(cells, Qt::LeftButton, {}, rowCentre(grid, 3));
    QCOMPARE(form.vars().SelectedRow, 3);

    // A block from row 3 to row 6 by Shift and a click: the bottom row counts.
    QTest::mouseClick(cells, Qt::LeftButton, Qt::ShiftModifier, rowCentre(grid, 6));
    QCOMPARE(form.vars().SelectedRow, 6);
    // The same block made upwards still acts on its bottom row.
    QTest::mouseClick(cells, Qt::LeftButton, {}, rowCentre(grid, 5));
    QTest::mouseClick(cells, Qt::LeftButton, Qt::ShiftModifier, rowCentre(grid, 2));
    QCOMPARE(grid->currentTableRow(), 2);
    // The current row is where the block ended, 2, but the form acts on the lowest row, 5.
    QCOMPARE(form.vars().SelectedRow, 5);

    // A drag across rows.
    QTest::mousePress(cells, Qt::LeftButton, {}, rowCentre(grid, 1));
    // A move is caused by no button; the held left button is given separately, and that makes it a
    // drag.
    QMouseEvent move(QEvent::MouseMove, rowCentre(grid, 4), cells->mapToGlobal(rowCentre(grid, 4)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cells, &move);
    QTest::mouseRelease(cells, Qt::LeftButton, {}, rowCentre(grid, 4));
    QCOMPARE(form.vars().SelectedRow, 4);

    // Keyboard moves.
    QTest::mouseClick(cells, Qt::LeftButton, {}, rowCentre(grid, 2));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(form.vars().SelectedRow, 3);
    // Two steps with Shift widen the block to rows 3 to 5, so the bottom row 5 counts.
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(form.vars().SelectedRow, 5);
    // Without Shift the block collapses and the row above the current one is picked: 5 becomes 4.
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(form.vars().SelectedRow, 4);

    // A press on the header row selects nothing and picks nothing.
    QHeaderView *header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionPosition(colClientName) + 10, header->height() / 2));
    QCOMPARE(form.vars().SelectedRow, 4);
    QCOMPARE(grid->selectionBottomRow(), 4);
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);

    // A press beside the cells (right of the last column) changes nothing.
    const int rightOfColumns = grid->horizontalHeader()->length() + 5;
    // Skipped when the columns fill the viewport, as there is no spot beside them to press.
    if (rightOfColumns < cells->width()) {
        QTest::mouseClick(cells, Qt::LeftButton, {},
                          QPoint(rightOfColumns, rowCentre(grid, 7).y()));
        QCOMPARE(form.vars().SelectedRow, 4);
    }
    form.close();
}

void StartUpTest::headerDragKeepsColumnNumbers()
{
    MainWindowHarness app;
    writeRegister(2, 3);
    const QByteArray before = testsupport::readFile(QStringLiteral("base.dat"));
    app.createWindows();
    mainwindow::TForm1 &form = *app.form;
    mainwindow::TicketGrid *grid = app.grid;
    QHeaderView *header = grid->horizontalHeader();
    QVERIFY(header->sectionsMovable());
    // Changes the order on screen and not the column numbers: the client column is drawn first,
    // its logical number stays.
    header->moveSection(header->visualIndex(colClientName), 0);
    QCOMPARE(header->logicalIndex(0), int(colClientName));
    // Every cell is still addressed by its own column number.
    QCOMPARE(form.table().cell(colTicketNo, 1), QStringLiteral("1"));
    QCOMPARE(form.table().cell(colClientName, 1), QStringLiteral("Клиент 1"));
    QCOMPARE(grid->model()->index(0, colClientName).data().toString(), QStringLiteral("Клиент 1"));
    form.N9Click();
    // The file must equal the one from before the drag, so the order on screen has not reached it.
    QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), before);
}

void StartUpTest::saveAndLoadFromTheMenu()
{
    MainWindowHarness app;
    writeRegister(2, 3);
    QVERIFY(app.launch());
    mainwindow::TForm1 &form = *app.form;

    // Set in memory; the file gets the mark with Ctrl+S.
    form.table().setCell(colReceiptMark, 2, QStringLiteral("+"));
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    // Reads the file into a table of its own, apart from the one in the window.
    TicketTable reread;
    ProgramVariables vars;
    QCOMPARE(RegisterFile().open(reread, vars), RegisterFile::OpenResult::Opened);
    QCOMPARE(reread.cell(colReceiptMark, 2), QStringLiteral("+"));

    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    // Loading adds to the table: 2 tickets there and 2 from the file make 4, and row 3 is ticket 1
    // again.
    QCOMPARE(form.vars().RecordCount, 4);
    QCOMPARE(form.table().cell(colTicketNo, 3), QStringLiteral("1"));
    QCOMPARE(form.table().cell(colTicketNo, 0), QStringLiteral("№ кв."));

    // A register that vanished: "Загрузить" says so and changes nothing.
    QVERIFY(QFile::remove(QStringLiteral("base.dat")));
    app.answerer.pressInMessageBox(QStringLiteral("OK"));
    form.findChild<QAction *>(QStringLiteral("N10"))->trigger();
    TOLVIK_VERIFY_ALL_ANSWERED(app.answerer);
    QCOMPARE(app.answerer.messageTexts(),
             QStringList {QStringLiteral("Ошибка при открытии базы.")});
    QCOMPARE(form.vars().RecordCount, 4);
    form.close();
}

void StartUpTest::aboutBoxOpensAndCloses()
{
    MainWindowHarness app;
    writeRegister(0, 1);
    app.createWindows();
    const mainwindow::TForm1::Dialogs &windows = app.form->dialogs();
    QString seenVersion;
    app.answerer.handleWith([&seenVersion](QWidget *box) {
        seenVersion = box->findChild<QLabel *>(QStringLiteral("Version"))->text();
        ModalAnswerer::clickLater(box->findChild<QPushButton *>(QStringLiteral("OKButton")));
    });
    // Returns after the box has closed, so seenVersion is filled in by the next line.
    app.form->findChild<QAction *>(QStringLiteral("N2"))->trigger();
    TOLVIK_VERIFY_ALL_ANSWERED(app.answerer);
    QCOMPARE(seenVersion, QStringLiteral("Версия 1.00 Beta"));
    QCOMPARE(app.form->findChild<QAction *>(QStringLiteral("N2"))->shortcut(),
             QKeySequence(Qt::Key_F2));
    // Closed but not destroyed: the form's pointer to the box stays usable.
    QVERIFY(!windows.AboutBox->isVisible());
}

void StartUpTest::exitClosesTheMainWindow()
{
    MainWindowHarness app;
    writeRegister(1, 2);
    const QByteArray before = testsupport::readFile(QStringLiteral("base.dat"));
    QVERIFY(app.launch());
    mainwindow::TForm1 &form = *app.form;
    // Something unsaved, so a save on leaving would change the file's bytes.
    form.table().setCell(colReceiptMark, 1, QStringLiteral("+"));
    form.findChild<QAction *>(QStringLiteral("N11"))->trigger();
    QVERIFY(!form.isVisible());
    // Leaving writes nothing: the unsaved mark is lost.
    QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), before);
}

TOLVIK_TEST_CLASS(StartUpTest)
#include "test_StartUp.moc"
