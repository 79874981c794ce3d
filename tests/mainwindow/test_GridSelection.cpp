// The grid's selection and the picked row agree, whatever the user did to the grid: the
// delete command then removes exactly the ticket highlighted at the bottom of the block.
#include "MainWindowHarness.h"
#include "TestMain.h"
#include "TicketFixtures.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tickets;

namespace {

// The tickets are numbered 11, 22, up to 88, so the first digit alone tells them apart: "search 2"
// can only mean row 2.
constexpr int kTickets = 8;

// The ticket numbers base.dat holds, in order.
QStringList storedTicketNumbers()
{
    // A table of its own, filled from the file, so the result shows what was saved and not what
    // the form holds in memory.
    TicketTable table;
    ProgramVariables vars;
    // This one-item list equals no expected list of numbers, so a file that does not open fails
    // the comparison and shows the reason in its output.
    if (RegisterFile().open(table, vars) != RegisterFile::OpenResult::Opened)
        return {QStringLiteral("base.dat unreadable")};
    QStringList numbers;
    // Rows count from 1, and the first row with an empty ticket number ends the list.
    for (int r = 1; !table.cell(colTicketNo, r).isEmpty(); ++r)
        numbers << table.cell(colTicketNo, r);
    return numbers;
}

} // namespace

class GridSelectionTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void deleteActsOnTheHighlightedBottomRow_data();
    void deleteActsOnTheHighlightedBottomRow();
    void tabLeavesTheGrid_data();
    void tabLeavesTheGrid();
    void headerDragMovesAColumnAndNoRow();

private:
    void perform(const QString &step);
    QPoint rowCentre(int row) const;
    // The table rows the grid shows selected, in order.
    QList<int> highlightedRows() const;

    // Held by pointer so that each test gets a new window in init() and cleanup() can destroy it
    // at a chosen moment.
    std::unique_ptr<testsupport::MainWindowHarness> app;
};

void GridSelectionTest::init()
{
    app = std::make_unique<testsupport::MainWindowHarness>();
    QVERIFY(app->start(testsupport::ticketsNumberedByElevens(kTickets)));
}

void GridSelectionTest::cleanup()
{
    // The harness goes first: its own main window would otherwise be among the visible windows,
    // and the check is for windows left behind by the test.
    app.reset();
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

// Takes a table row counted from 1, while the model counts from 0. The point is in the viewport's
// coordinates, which is why the mouse events in perform() are sent to the viewport and not to the
// grid itself.
QPoint GridSelectionTest::rowCentre(int row) const
{
    return app->grid->visualRect(app->grid->model()->index(row - 1, colClientName)).center();
}

QList<int> GridSelectionTest::highlightedRows() const
{
    QList<int> rows;
    // selectedRows() names only rows selected in full and promises no order. The sort below makes
    // last() the bottom row of the block, which the delete test relies on.
    for (const QModelIndex &index : app->grid->selectionModel()->selectedRows())
        rows << index.row() + 1;
    std::sort(rows.begin(), rows.end());
    return rows;
}

// One thing a person does, written as "<what> <argument>".
void GridSelectionTest::perform(const QString &step)
{
    // Only the first space separates the two parts, so "type Клиент 6" keeps "Клиент 6" whole. For
    // "drag 2 5" the argument is "2 5": row becomes 2 and the drag branch reads the 5 itself.
    // Steps without a row number leave row unused.
    const QString what = step.section(u' ', 0, 0);
    const QString argument = step.section(u' ', 1);
    QWidget *cells = app->grid->viewport();
    const int row = argument.section(u' ', 0, 0).toInt();
    if (what == u"click") {
        QTest::mouseClick(cells, Qt::LeftButton, {}, rowCentre(row));
    } else if (what == u"right") {
        QTest::mouseClick(cells, Qt::RightButton, {}, rowCentre(row));
    } else if (what == u"middle") {
        QTest::mouseClick(cells, Qt::MiddleButton, {}, rowCentre(row));
    } else if (what == u"shift-click") {
        QTest::mouseClick(cells, Qt::LeftButton, Qt::ShiftModifier, rowCentre(row));
    } else if (what == u"ctrl-click") {
        QTest::mouseClick(cells, Qt::LeftButton, Qt::ControlModifier, rowCentre(row));
    } else if (what == u"right-double-click") {
        QTest::mouseDClick(cells, Qt::RightButton, {}, rowCentre(row));
    } else if (what == u"drag") {
        const int to = argument.section(u' ', 1).toInt();
        QTest::mousePress(cells, Qt::LeftButton, {}, rowCentre(row));
        // Moves one row at a time, as a hand does: "drag 6 4" passes over 5 and then 4. "drag 3 3"
        // sends no move at all, only the press and the release.
        for (int r = row; r != to; r += to > row ? 1 : -1) {
            const QPoint at = rowCentre(r + (to > row ? 1 : -1));
            // A move event has no button of its own, hence NoButton; the left button held down is
            // reported in the buttons argument, and without it the view would see plain hovering
            // and not a drag.
            QMouseEvent move(QEvent::MouseMove, at, cells->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(cells, &move);
        }
        QTest::mouseRelease(cells, Qt::LeftButton, {}, rowCentre(to));
    } else if (what == u"search") {
        auto *search = app->control<QLineEdit>("Edit1");
        search->setFocus();
        // Digits of an earlier search must not mix with the new ones.
        search->clear();
        testsupport::typeText(search, argument);
        // Back to the grid along the tab order, which moves no row.
        app->grid->setFocus(Qt::TabFocusReason);
    } else if (what == u"key") {
        QVERIFY(app->grid->hasFocus());
        const Qt::KeyboardModifiers shift
            = argument.startsWith(u"shift-") ? Qt::ShiftModifier : Qt::NoModifier;
        // The last part after a hyphen: "shift-down" gives "down", and "down" without a hyphen is
        // taken whole.
        const QString key = argument.section(u'-', -1);
        const Qt::Key code = key == u"down" ? Qt::Key_Down
            : key == u"up"                  ? Qt::Key_Up
            : key == u"pagedown"            ? Qt::Key_PageDown
                                            : Qt::Key_End;
        QTest::keyClick(app->grid, code, shift);
    } else if (what == u"ctrl-a") {
        QTest::keyClick(app->grid, Qt::Key_A, Qt::ControlModifier);
    } else if (what == u"type") {
        testsupport::typeText(app->grid, argument);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

void GridSelectionTest::deleteActsOnTheHighlightedBottomRow_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("highlighted");

    QTest::newRow("left click") << QStringList {"click 4"} << QList<int> {4};
    QTest::newRow("right click after a left click")
        << QStringList {"click 2", "right 4"} << QList<int> {2};
    QTest::newRow("middle click after a left click")
        << QStringList {"click 2", "middle 4"} << QList<int> {2};
    QTest::newRow("right double click")
        << QStringList {"click 2", "right-double-click 6"} << QList<int> {2};
    QTest::newRow("Shift+click after a click")
        << QStringList {"click 2", "shift-click 5"} << QList<int> {2, 3, 4, 5};
    QTest::newRow("Shift+click upwards")
        << QStringList {"click 6", "shift-click 3"} << QList<int> {3, 4, 5, 6};
    // The search must also move the row a block grows from. From row 2 the Shift+click gives 2 and
    // 3; from the row clicked earlier, 5, it would give 3 to 5.
    QTest::newRow("Shift+click after a search")
        << QStringList {"click 5", "search 2", "shift-click 3"} << QList<int> {2, 3};
    QTest::newRow("Shift+arrows after a click")
        << QStringList {"click 3", "key shift-down", "key shift-down"} << QList<int> {3, 4, 5};
    QTest::newRow("Shift+arrows after a search")
        << QStringList {"click 6", "search 2", "key shift-down"} << QList<int> {2, 3};
    // The block grows upwards here, so the current row and the bottom row differ: the key moves to
    // 3, but the row to delete stays 4.
    QTest::newRow("Shift+up after a search")
        << QStringList {"click 7", "search 4", "key shift-up"} << QList<int> {3, 4};
    QTest::newRow("arrow after a search")
        << QStringList {"click 6", "search 2", "key down"} << QList<int> {3};
    QTest::newRow("Ctrl+click picks one row")
        << QStringList {"click 2", "ctrl-click 5"} << QList<int> {5};
    // Ctrl+click replaces the block with the clicked row; it does not cut row 3 out of 2 to 5, so
    // a selection has no gaps.
    QTest::newRow("Ctrl+click inside a block")
        << QStringList {"click 2", "shift-click 5", "ctrl-click 3"} << QList<int> {3};
    QTest::newRow("Ctrl+A") << QStringList {"click 3", "ctrl-a"} << QList<int> {3};
    // An item view by default jumps to a row matching the typed text; here the selection must stay
    // on row 2.
    QTest::newRow("typing in the grid")
        << QStringList {"click 2", "type Клиент 6"} << QList<int> {2};
    QTest::newRow("drag downwards") << QStringList {"drag 2 5"} << QList<int> {2, 3, 4, 5};
    QTest::newRow("drag upwards") << QStringList {"drag 6 4"} << QList<int> {4, 5, 6};
    QTest::newRow("drag back to its row") << QStringList {"drag 3 3"} << QList<int> {3};
}

// Runs the steps, checks the highlighted rows against the form's picked row, then deletes through
// the button and compares the file with the numbers that should remain.
void GridSelectionTest::deleteActsOnTheHighlightedBottomRow()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, highlighted);

    for (const QString &step : std::as_const(steps)) {
        perform(step);
        // After every step, not only the last: the rule holds whatever came before.
        const QList<int> shown = highlightedRows();
        QVERIFY2(!shown.isEmpty(), qPrintable(step));
        QCOMPARE(app->form->vars().SelectedRow, shown.last());
    }
    QCOMPARE(highlightedRows(), highlighted);
    QVERIFY(app->answerer.messageTexts().isEmpty());

    // The answer is arranged before the click, since the confirmation box appears in response to
    // it.
    app->answerer.pressInMessageBox(QStringLiteral("Yes"));
    QTest::mouseClick(app->control<QPushButton>("BitBtn1"), Qt::LeftButton);
    QTRY_VERIFY(app->answerer.allAnswered());
    TOLVIK_VERIFY_ALL_ANSWERED(app->answerer);

    QStringList expected;
    // One ticket goes, however large the block: with 2 to 5 highlighted, only 55 is missing and
    // 22, 33 and 44 stay.
    for (int r = 1; r <= kTickets; ++r) {
        if (r != highlighted.last())
            expected << QString::number(11 * r);
    }
    QCOMPARE(storedTicketNumbers(), expected);
}

void GridSelectionTest::tabLeavesTheGrid_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QString>("next"); // the control the focus moves to

    QTest::newRow("Tab") << false << "BitBtn1";
    QTest::newRow("Shift+Tab") << true << "Button2";
}

void GridSelectionTest::tabLeavesTheGrid()
{
    QFETCH(bool, backwards);
    QFETCH(QString, next);

    perform(QStringLiteral("click 3"));
    perform(QStringLiteral("shift-click 5"));
    QVERIFY(app->grid->hasFocus());
    // By default Tab in an item view moves to the next cell, so the column is remembered to show
    // that the current cell did not move.
    const int current = app->grid->currentIndex().column();
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier set.
    QTest::keyClick(app->grid, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                    backwards ? Qt::ShiftModifier : Qt::NoModifier);

    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), next);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    QCOMPARE(highlightedRows(), (QList<int> {3, 4, 5}));
    QCOMPARE(app->grid->currentIndex().column(), current);
    QCOMPARE(app->form->vars().SelectedRow, 5);

    // Round the window's whole tab order back into the grid: the block is still the same.
    for (int presses = 0; presses < 10 && !app->grid->hasFocus(); ++presses)
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
    // The loop gives up after ten presses, so a tab order that never reaches the grid fails here
    // and does not hang.
    QVERIFY(app->grid->hasFocus());
    QCOMPARE(highlightedRows(), (QList<int> {3, 4, 5}));
    QCOMPARE(app->form->vars().SelectedRow, 5);
}

// The header row selects nothing, but its cells can still be dragged to another place.
void GridSelectionTest::headerDragMovesAColumnAndNoRow()
{
    perform(QStringLiteral("click 4"));
    QHeaderView *header = app->grid->horizontalHeader();
    QWidget *cells = header->viewport();
    // Ten pixels inside the section, because a press at its edge would start a resize and not a
    // move.
    const QPoint from(header->sectionViewportPosition(colPhoneModel) + 10, header->height() / 2);
    const QPoint to(header->sectionViewportPosition(colClientName) + 5, header->height() / 2);
    QTest::mousePress(cells, Qt::LeftButton, {}, from);
    // Several small moves, since a drag begins only after the pointer has travelled some distance.
    // The tenth step lands exactly on the target point.
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = from + (to - from) * step / 10;
        QMouseEvent move(QEvent::MouseMove, at, cells->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cells, &move);
    }
    QTest::mouseRelease(cells, Qt::LeftButton, {}, to);

    // The columns start in their logical order, so colClientName is also the position that column
    // had before the drag.
    QCOMPARE(header->visualIndex(colPhoneModel), colClientName);
    QCOMPARE(highlightedRows(), QList<int> {4});
    QCOMPARE(app->grid->currentTableRow(), 4);
    QCOMPARE(app->form->vars().SelectedRow, 4);
}

TOLVIK_TEST_CLASS(GridSelectionTest)
#include "test_GridSelection.moc"
