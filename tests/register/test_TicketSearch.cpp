// The search bar's matching and scans, and the table work of a deletion, without a window.
#include "TestMain.h"
#include "register/TicketContents.h"
#include "register/TicketDeletion.h"
#include "register/TicketSearch.h"

#include <QTest>

using namespace tickets;

// The expected rows are optionals, with the empty one meaning no match; QFETCH needs the type
// known to Qt's meta-type system. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Rows from 1 on, one text per column given, the others empty.
void fillRows(TicketTable &table, const QList<QStringList> &rows)
{
    // List index r becomes table row r + 1, because row 0 holds the headers. A list must not have
    // more texts than a row has columns, since cells[c] is filled without a check.
    for (int r = 0; r < rows.size(); ++r) {
        RowCells cells;
        for (int c = 0; c < rows[r].size(); ++c)
            cells[c] = rows[r][c];
        table.setRowCells(r + 1, cells);
    }
}

// A ticket whose every cell names its number and column, so that moved cells show.
RowCells numberedTicket(int number)
{
    // Ticket 2 gets "2" as its number and "2/1" in column 1. No two tickets share a cell text, so
    // a row compared as a whole tells which ticket it holds and whether it came over complete.
    RowCells cells;
    for (int c = 0; c < kColumnCount; ++c)
        cells[c] = c == colTicketNo ? QString::number(number)
                                    : QStringLiteral("%1/%2").arg(number).arg(c);
    return cells;
}

} // namespace

// The tests call the functions behind the search bar and the deletion directly, on a table filled
// for each run. What a search or deletion carries on to the next step lives in ProgramVariables,
// so those tests set its fields before the call and compare them after it.
class TicketSearchTest : public QObject
{
    Q_OBJECT
private slots:
    void prefixMatch_data();
    void prefixMatch();
    void columnForItem_data();
    void columnForItem();
    void scansKeepTheirRowBounds_data();
    void scansKeepTheirRowBounds();
    void nameSearchWantsTheWholeName_data();
    void nameSearchWantsTheWholeName();
    void fullTableIsScannedToItsLastTicket();
    void searchBarKeepsWhereNextMatchGoesOn_data();
    void searchBarKeepsWhereNextMatchGoesOn();
    void deletionClosesTheGap_data();
    void deletionClosesTheGap();
    void headerRowIsNeverATicket();
};

void TicketSearchTest::prefixMatch_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::newRow("beginning") << "Иванов Иван"
                               << "Ива" << true;
    QTest::newRow("whole cell") << "Иванов"
                                << "Иванов" << true;
    // Case counts in both directions and for both alphabets; neither the cell nor the typed text
    // is folded.
    QTest::newRow("upper case typed for lower stored") << "иванов"
                                                       << "Ива" << false;
    QTest::newRow("lower case typed for upper stored") << "Иванов"
                                                       << "ива" << false;
    QTest::newRow("latin case") << "Nokia 3310"
                                << "nokia" << false;
    QTest::newRow("inside, not at the start") << "Иванов"
                                              << "ванов" << false;
    // The typed text is not trimmed, so a stray space at either end makes it miss.
    QTest::newRow("leading space in text") << "Иванов"
                                           << " Ив" << false;
    QTest::newRow("trailing space in text") << "Иванов"
                                            << "Иванов " << false;
    QTest::newRow("space inside counts") << "Nokia 3310"
                                         << "Nokia 3" << true;
    QTest::newRow("space inside differs") << "Nokia3310"
                                          << "Nokia 3" << false;
    QTest::newRow("cell shorter than text") << "12"
                                            << "123" << false;
    // The empty text begins every cell, an empty one included. The scans below rely on this when
    // they stop at empty rows.
    QTest::newRow("empty text, filled cell") << "Иванов"
                                             << "" << true;
    QTest::newRow("empty text, empty cell") << ""
                                            << "" << true;
    QTest::newRow("text against empty cell") << ""
                                             << "1" << false;
    QTest::newRow("day and month of a date") << "05.03.2009"
                                             << "05.03" << true;
    QTest::newRow("ё is not е") << "Алёна"
                                << "Але" << false;
}

void TicketSearchTest::prefixMatch()
{
    QFETCH(QString, cell);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QCOMPARE(tickets::beginsWith(cell, text), matches);
}

void TicketSearchTest::columnForItem_data()
{
    // Each caption of the field list beside the column it searches; items outside the list
    // have no caption and search the ticket number.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("column");
    // The null QString marks an item outside the list. An empty literal would not do, because the
    // test asks isNull.
    QTest::newRow("none") << -1 << QString() << int(colTicketNo);
    QTest::newRow("ticket number") << 0 << "№ квитанции" << int(colTicketNo);
    QTest::newRow("name") << 1 << "Ф.И.О." << int(colClientName);
    QTest::newRow("phone") << 2 << "№ телефона" << int(colClientPhone);
    QTest::newRow("model") << 3 << "Модель телефона" << int(colPhoneModel);
    QTest::newRow("IMEI") << 4 << "IMEI" << int(colImei);
    QTest::newRow("battery") << 5 << "№ АКБ" << int(colBatteryNo);
    // The list has no item for the fault, so item 6 is already the intake date.
    QTest::newRow("intake date skips the fault") << 6 << "Дата приема" << int(colIntakeDate);
    QTest::newRow("past the list") << 7 << QString() << int(colTicketNo);
    QTest::newRow("far past the list") << 100 << QString() << int(colTicketNo);
}

void TicketSearchTest::columnForItem()
{
    QFETCH(int, item);
    QFETCH(QString, caption);
    QFETCH(int, column);
    QCOMPARE(tickets::columnForItem(item), column);
    // The size is cast to int because comparing -1 with an unsigned size would turn it into a huge
    // number. The test must know this before it indexes kSearchFields, which has no entry for -1
    // or 7.
    const bool inList = item >= 0 && item < int(tickets::kSearchFields.size());
    // Also pins the length of the list: an eighth field would put item 7 inside it, where the row
    // above has no caption.
    QCOMPARE(inList, !caption.isNull());
    if (inList)
        QCOMPARE(QString::fromUtf16(tickets::kSearchFields[item].caption), caption);
}

void TicketSearchTest::scansKeepTheirRowBounds_data()
{
    // Three tickets, so the prefix scans reach row 5; a stray cell in row 6 shows where
    // they stop.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("nextRow");
    QTest::addColumn<std::optional<int>>("first");
    QTest::addColumn<std::optional<int>>("next");
    const std::optional<int> none;
    const int name = colClientName;
    // The "first" value doesn't depend on nextRow, since findFirst isn't given it; only findNext
    // starts from that row, and it includes the row itself.
    QTest::newRow("first of two") << "Пет" << name << 1 << std::optional(1) << std::optional(1);
    QTest::newRow("next below the first")
        << "Пет" << name << 2 << std::optional(1) << std::optional(3);
    // Rows 4 and 5 are still looked at but are empty, so a filled text finds nothing there.
    QTest::newRow("next past the last") << "Пет" << name << 4 << std::optional(1) << none;
    QTest::newRow("next from 0 counts as 1")
        << "Пет" << name << 0 << std::optional(1) << std::optional(1);
    QTest::newRow("other column") << "+7" << int(colClientPhone) << 1 << std::optional(2)
                                  << std::optional(2);
    // Row 1 holds "Петров", which is shorter than the text searched for, so the hit is row 3.
    QTest::newRow("same first letter, longer text")
        << "Петрова" << name << 1 << std::optional(3) << std::optional(3);
    QTest::newRow("nothing matches") << "Я" << name << 1 << none << none;
    QTest::newRow("empty text finds row 1")
        << "" << name << 1 << std::optional(1) << std::optional(1);
    // The bound is the ticket count plus two, 3 + 2 = 5. The empty text therefore hits the empty
    // rows 4 and 5, and from row 6 on it finds nothing.
    QTest::newRow("empty text, first empty row after the tickets")
        << "" << name << 4 << std::optional(1) << std::optional(4);
    QTest::newRow("empty text, second empty row after the tickets")
        << "" << name << 5 << std::optional(1) << std::optional(5);
    QTest::newRow("empty text, past the bound") << "" << name << 6 << std::optional(1) << none;
    // The cell in row 6 would match if the scan went one row further.
    QTest::newRow("stray cell past the bound") << "Чужой" << name << 1 << none << none;
    // A start beyond the last row of the table has to give no match as well.
    QTest::newRow("next far past the table") << "" << name << 70000 << std::optional(1) << none;
}

void TicketSearchTest::scansKeepTheirRowBounds()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(int, nextRow);
    QFETCH(std::optional<int>, first);
    QFETCH(std::optional<int>, next);
    TicketTable table;
    fillRows(table,
             {{"1", "Петров", "-"}, {"2", "Сидоров", "+79001234567"}, {"3", "Петрова", "-"}});
    // Written without raising recordCount, so the cell lies in the table but not among the
    // tickets.
    table.setCell(colClientName, 6, QStringLiteral("Чужой"));
    const int recordCount = 3;
    QCOMPARE(tickets::findFirst(table, recordCount, column, text), first);
    QCOMPARE(tickets::findNext(table, recordCount, column, text, nextRow), next);
}

void TicketSearchTest::nameSearchWantsTheWholeName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("row");
    QTest::newRow("whole name") << "Петров Пётр" << std::optional(2);
    QTest::newRow("first of two equal names") << "Сидоров" << std::optional(1);
    // Row 2 begins with this text, but this search compares the whole cell, unlike the prefix
    // scans.
    QTest::newRow("beginning only") << "Петров" << std::optional<int>();
    QTest::newRow("other case") << "петров пётр" << std::optional<int>();
    QTest::newRow("trailing space") << "Петров Пётр " << std::optional<int>();
    // Here the empty text finds nothing. Rows 1 to 3 all have names, so a hit could only come from
    // treating it as a prefix or from reading on into the empty rows.
    QTest::newRow("empty text finds no ticket") << "" << std::optional<int>();
    // This search stops at the record count itself, without the two extra rows of the prefix
    // scans, so row 4 is out of reach.
    QTest::newRow("past RecordCount") << "Козлов" << std::optional<int>();
}

void TicketSearchTest::nameSearchWantsTheWholeName()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int>, row);
    TicketTable table;
    fillRows(table, {{"1", "Сидоров"}, {"2", "Петров Пётр"}, {"3", "Сидоров"}, {"4", "Козлов"}});
    // The count passed is 3 although four rows are filled.
    QCOMPARE(tickets::findClientName(table, 3, text), row);
}

void TicketSearchTest::fullTableIsScannedToItsLastTicket()
{
    // How long a keystroke's scan of a full table takes is the search benchmark's business;
    // here a miss and a hit in the last row show that the scan reaches every row.
    TicketTable table;
    // Quiet writes leave the announcement to the caller, so a single one covers all the rows
    // instead of one for each.
    for (int row = 1; row <= kMaxTickets; ++row)
        table.setRowCellsQuietly(row, numberedTicket(row));
    table.announceRowsChanged(1, kMaxTickets);
    // A miss has to pass over every row before it can answer.
    QCOMPARE(tickets::findFirst(table, kMaxTickets, colClientName, u"нет такого"), std::nullopt);
    // No ticket number here is longer than five digits, so only the last ticket begins with this
    // text.
    QCOMPARE(tickets::findFirst(table, kMaxTickets, colTicketNo, u"65534"), std::optional(65534));
    QCOMPARE(tickets::findFirst(table, kMaxTickets, colClientName, u"65534/1"),
             std::optional(65534));
}

void TicketSearchTest::searchBarKeepsWhereNextMatchGoesOn_data()
{
    // Three tickets named "Ан", "Бо", "Ан"; the search bar's next row before and after.
    QTest::addColumn<bool>("nextMatch"); // "next match" rather than a new text
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("nextBefore");
    QTest::addColumn<std::optional<int>>("found");
    QTest::addColumn<int>("nextAfter");
    // A new text ignores the stored row 3 and finds row 1. The next row becomes the hit plus one,
    // 2.
    QTest::newRow("new text, from row 1 whatever came before")
        << false << "Ан" << 3 << std::optional(1) << 2;
    // After a miss the next row is 1, not the 3 stored before.
    QTest::newRow("new text, a miss") << false << "Ве" << 3 << std::optional<int>() << 1;
    QTest::newRow("next match from the row after the last")
        << true << "Ан" << 2 << std::optional(3) << 4;
    // The stored 0 is raised to 1 before the scan, so the hit in row 1 isn't passed over.
    QTest::newRow("next match, 0 counts as row 1") << true << "Ан" << 0 << std::optional(1) << 2;
    // The search doesn't wrap round to row 1. The stored row stays 4, so asking again misses
    // again.
    QTest::newRow("next match, a miss keeps the row")
        << true << "Ан" << 4 << std::optional<int>() << 4;
    // The raising of 0 to 1 is kept even when nothing is found.
    QTest::newRow("next match, a miss from 0 leaves row 1")
        << true << "Ве" << 0 << std::optional<int>() << 1;
}

void TicketSearchTest::searchBarKeepsWhereNextMatchGoesOn()
{
    QFETCH(bool, nextMatch);
    QFETCH(QString, text);
    QFETCH(int, nextBefore);
    QFETCH(std::optional<int>, found);
    QFETCH(int, nextAfter);
    TicketTable table;
    fillRows(table, {{"1", "Ан"}, {"2", "Бо"}, {"3", "Ан"}});
    ProgramVariables vars;
    vars.RecordCount = 3;
    vars.SearchNextRow = nextBefore;
    // Both functions take the same arguments and change vars.SearchNextRow in place; they differ
    // only in where they start.
    const std::optional<int> result = nextMatch
        ? tickets::searchNextMatch(table, vars, colClientName, text)
        : tickets::searchNewText(table, vars, colClientName, text);
    QCOMPARE(result, found);
    QCOMPARE(vars.SearchNextRow, nextAfter);
}

void TicketSearchTest::deletionClosesTheGap_data()
{
    QTest::addColumn<int>("tickets");
    QTest::addColumn<int>("deleted");
    QTest::newRow("first") << 4 << 1;
    QTest::newRow("middle") << 4 << 2;
    // Nothing lies below the last ticket, so no row moves and the only work on the table is to
    // empty row 4.
    QTest::newRow("last") << 4 << 4;
    // Leaves a table without tickets and a RecordCount of 0.
    QTest::newRow("only") << 1 << 1;
}

void TicketSearchTest::deletionClosesTheGap()
{
    // This local has the name of the namespace. The calls below still work, because C++ looks only
    // for namespaces and types in front of "::" and passes over the variable.
    QFETCH(int, tickets);
    QFETCH(int, deleted);
    TicketContents reg;
    for (int number = 1; number <= tickets; ++number)
        reg.table.setRowCells(number, numberedTicket(number));
    reg.vars.RecordCount = tickets;
    reg.vars.NextTicketNo = tickets + 1;
    reg.vars.SelectedRow = deleted;
    // Lies outside the tickets and differs from the other counters, so any change to it would
    // show.
    reg.vars.SearchNextRow = 7;

    QVERIFY(tickets::holdsTicket(reg.table, deleted));
    tickets::removeTicket(reg, deleted);

    QCOMPARE(reg.vars.RecordCount, tickets - 1);
    // Counts only the tickets that are left. With ticket 2 of 4 deleted, rows 1, 2 and 3 must hold
    // tickets 1, 3 and 4, each with all its cells.
    int row = 1;
    for (int number = 1; number <= tickets; ++number) {
        if (number == deleted)
            continue;
        QCOMPARE(reg.table.rowCells(row), numberedTicket(number));
        ++row;
    }
    // The row the last ticket moved out of must be empty, or that ticket would stand in the table
    // twice.
    QCOMPARE(reg.table.rowCells(tickets), RowCells {});
    QVERIFY(!tickets::holdsTicket(reg.table, tickets));
    // The deleted ticket's number isn't given out again, even when it was the highest.
    QCOMPARE(reg.vars.NextTicketNo, tickets + 1);
    // The selection keeps its row number. It now stands on the ticket that moved up, or on an
    // empty row when the last one was deleted.
    QCOMPARE(reg.vars.SelectedRow, deleted);
    QCOMPARE(reg.vars.SearchNextRow, 7);
}

void TicketSearchTest::headerRowIsNeverATicket()
{
    TicketTable table;
    // Fills the header row as fully as a ticket row, so that only the row number can tell them
    // apart.
    for (int c = 0; c < kColumnCount; ++c)
        table.setCell(c, 0, QString::fromUtf16(kHeaderTexts[c]));
    table.setRowCells(1, numberedTicket(1));
    QVERIFY(!tickets::holdsTicket(table, 0));
    QVERIFY(!tickets::holdsTicket(table, -1));
    QVERIFY(tickets::holdsTicket(table, 1));
    // Row 2 was never written; the rows -1 and kRowCount lie outside the table and must answer no
    // as well.
    QVERIFY(!tickets::holdsTicket(table, 2));
    QVERIFY(!tickets::holdsTicket(table, kRowCount));
}

TOLVIK_TEST_CLASS(TicketSearchTest)
#include "test_TicketSearch.moc"
