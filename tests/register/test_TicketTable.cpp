// The ticket table as storage and as the grid's model.
#include "TestMain.h"
#include "register/TicketTable.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

using namespace tickets;

class TicketTableTest : public QObject
{
    Q_OBJECT
private slots:
    void cellsOutsideWrittenRowsAreEmpty();
    void setCellChangesExactlyOneCell();
    void headerRowIsTheHorizontalHeader();
    void modelContract();
    void leadingCharactersFollowEveryWrite();
};

namespace {

// Every column's first characters are those of its cells, row for row, and no row after them
// holds anything.
QString leadingMismatch(const TicketTable &table)
{
    for (int c = 0; c < kColumnCount; ++c) {
        const QStringView leading = table.leadingCharacters(c);
        for (int row = 1; row <= kRowCount; ++row) {
            const QStringView cell = table.cellView(c, row);
            const QChar expected = cell.isEmpty() ? QChar(u'\0') : cell.front();
            const QChar stored = row <= leading.size() ? leading[row - 1] : QChar(u'\0');
            if (stored != expected)
                return QStringLiteral("column %1, row %2").arg(c).arg(row);
        }
    }
    return {};
}

RowCells lettered(QChar letter)
{
    RowCells cells;
    for (int c = 0; c < kColumnCount; ++c)
        cells[c] = QString(letter) + QString::number(c);
    return cells;
}

} // namespace

void TicketTableTest::cellsOutsideWrittenRowsAreEmpty()
{
    TicketTable table;
    table.setCell(colFault, 3, QStringLiteral("вода"));
    QCOMPARE(table.cell(colFault, 3), QStringLiteral("вода"));
    QCOMPARE(table.cell(colFault, 2), QString());
    QCOMPARE(table.cell(colFault, 4), QString());
    QCOMPARE(table.cell(colTicketNo, 3), QString());
    QCOMPARE(table.cell(colFault, kRowCount), QString());
    QCOMPARE(table.cell(colFault, 1000000), QString());
    QCOMPARE(table.cell(kColumnCount, 3), QString());
    table.setCell(colFault, kRowCount, QStringLiteral("outside"));
    QCOMPARE(table.cell(colFault, kRowCount), QString());
    table.setCell(colFault, kMaxTickets, QStringLiteral("last row"));
    QCOMPARE(table.cell(colFault, kMaxTickets), QStringLiteral("last row"));
}

void TicketTableTest::setCellChangesExactlyOneCell()
{
    TicketTable table;
    RowCells cells;
    for (int c = 0; c < kColumnCount; ++c)
        cells[c] = QString::number(c * 11);
    table.setRowCells(2, cells);
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
    table.setCell(colKit, 2, QStringLiteral(";АКБ"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), table.index(1, colKit));
    QCOMPARE(changed[0][1].toModelIndex(), table.index(1, colKit));
    for (int c = 0; c < kColumnCount; ++c)
        QCOMPARE(table.cell(c, 2), c == colKit ? QStringLiteral(";АКБ") : cells[c]);
    QCOMPARE(table.data(table.index(1, colKit)).toString(), QStringLiteral(";АКБ"));
    table.clearRow(2);
    for (int c = 0; c < kColumnCount; ++c)
        QVERIFY(table.cell(c, 2).isEmpty());
}

void TicketTableTest::headerRowIsTheHorizontalHeader()
{
    TicketTable table;
    for (int c = 0; c < kColumnCount; ++c)
        table.setCell(c, 0, QString::fromUtf16(kHeaderTexts[c]));
    QCOMPARE(table.headerData(colReturnDate, Qt::Horizontal).toString(),
             QStringLiteral("Дата возврата"));
    QCOMPARE(table.cell(colKit, 0), QStringLiteral("Коплект"));
    QCOMPARE(table.rowCount(), kMaxTickets);
    QCOMPARE(table.columnCount(), kColumnCount);
    QVERIFY(!(table.flags(table.index(0, 0)) & Qt::ItemIsEditable));
}

void TicketTableTest::modelContract()
{
    TicketTable table;
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
    table.setCell(colClientName, 1, QStringLiteral("A"));
    table.setCell(colTicketNo, 1, QStringLiteral("1"));
    table.setCell(0, 0, QStringLiteral("№ кв."));
    table.clearRow(1);
}

void TicketTableTest::leadingCharactersFollowEveryWrite()
{
    TicketTable table;
    const std::vector<std::pair<const char *, std::function<void()>>> writes = {
        {"rows written",
         [&] {
             for (int row = 1; row <= 5; ++row)
                 table.setRowCells(row, lettered(QChar(u'А' + row)));
         }},
        {"one cell",
         [&] {
             table.setCell(colClientName, 3, QStringLiteral("Жуков"));
         }},
        {"one cell emptied",
         [&] {
             table.setCell(colImei, 2, QString());
         }},
        {"a row far below, quietly",
         [&] {
             table.setRowCellsQuietly(9, lettered(u'Я'));
         }},
        {"rows moved up",
         [&] {
             table.shiftRowsUpQuietly(2, 9);
         }},
        {"the last rows emptied",
         [&] {
             table.clearRow(8);
             table.clearRow(5);
         }},
        {"a move past the stored rows",
         [&] {
             table.shiftRowsUpQuietly(1, 12);
         }},
        {"the last row of the table",
         [&] {
             table.setCell(colFault, kMaxTickets, QStringLiteral("ёмкость"));
         }},
    };
    for (const auto &[what, write] : writes) {
        write();
        const QString mismatch = leadingMismatch(table);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString::fromUtf8(what) + ": " + mismatch));
    }
    QCOMPARE(table.leadingCharacters(-1), QStringView());
    QCOMPARE(table.leadingCharacters(kColumnCount), QStringView());
}

TOLVIK_TEST_CLASS(TicketTableTest)
#include "test_TicketTable.moc"
