// The program's moves of the grid, as a search makes them: to any row of the table, the last
// one included, and nowhere for a row the table does not have.
#include "TestMain.h"
#include "mainwindow/TicketGrid.h"
#include "register/TicketTable.h"

#include <QSignalSpy>
#include <QTest>

using namespace tickets;

class GridMovesTest : public QObject
{
    Q_OBJECT
private slots:
    void moveToRow_data();
    void moveToRow();
};

void GridMovesTest::moveToRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("current"); // the grid's row afterwards
    QTest::addColumn<int>("picks"); // reports of a click
    QTest::newRow("another row") << 5 << 5 << 1;
    QTest::newRow("the same row") << 2 << 2 << 0;
    QTest::newRow("the last row") << kMaxTickets << kMaxTickets << 1;
    QTest::newRow("one past the last row") << kMaxTickets + 1 << 2 << 0;
    QTest::newRow("row 0, the header row") << 0 << 2 << 0;
    QTest::newRow("below row 0") << -1 << 2 << 0;
}

void GridMovesTest::moveToRow()
{
    QFETCH(int, row);
    QFETCH(int, current);
    QFETCH(int, picks);
    TicketTable table;
    table.setCell(colTicketNo, 1, QStringLiteral("1"));
    table.setCell(colTicketNo, kMaxTickets, QStringLiteral("65534"));
    mainwindow::TicketGrid grid;
    grid.setUpForTickets(&table);
    grid.resize(400, 200);
    grid.moveToRow(2);
    QSignalSpy picked(&grid, &mainwindow::TicketGrid::picked);

    grid.moveToRow(row);

    QCOMPARE(grid.currentTableRow(), current);
    QCOMPARE(grid.selectionBottomRow(), current);
    QCOMPARE(grid.selectionModel()->selectedRows().size(), qsizetype(1));
    QCOMPARE(picked.size(), picks);
    // The row moved to is in view.
    const QRect shown = grid.visualRect(table.index(current - 1, colTicketNo));
    QVERIFY(grid.viewport()->rect().intersects(shown));
}

TOLVIK_TEST_CLASS(GridMovesTest)
#include "test_GridMoves.moc"
