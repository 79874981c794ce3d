// The period computation over small ticket tables: which rows a period takes, what it sums,
// and the two ways of meeting a cost or charge that is not a whole number.
#include "TestMain.h"
#include "TicketFixtures.h"
#include "platform/IntegerText.h"
#include "register/PeriodFigures.h"

#include <QTest>

using namespace tickets;

namespace {

using testsupport::fillReturns;
// Runs periodFigures over tables filled from short texts of the form "return date|cost|charge" and
// compares the count and the two sums. One group of cases settles which rows a period matches and
// how amounts are read. Two further groups set apart the ways of treating an unreadable amount:
// periodFigures throws a ConversionError at the first one, while addTicket still counts the ticket
// and reports which amount it could not read. The last tests cover the derived earnings and a
// completely filled table.
const QStringList &kShop = testsupport::kReturnsShop;

// The sums are doubles while the count is a qint32, because sums of 32-bit amounts can leave the
// 32-bit range.
PeriodFigures figures(qint32 count, double cost, double charged)
{
    return {count, cost, charged};
}

// The parts are read as UTF-8, since some cases pass Cyrillic letters or characters outside the
// code page as the year.
QStringList period(const char *day, const char *month, const char *year)
{
    return {QString::fromUtf8(day), QString::fromUtf8(month), QString::fromUtf8(year)};
}

} // namespace

Q_DECLARE_METATYPE(tickets::PeriodFigures)

namespace QTest {
// QCOMPARE calls this to print both values when they differ. The test library frees the result
// with delete[], so it has to be a qstrdup copy. The fixed format without decimals prints large
// sums in full instead of with an exponent.
template<> char *toString(const tickets::PeriodFigures &f)
{
    return qstrdup(QByteArray("count ") + QByteArray::number(f.count) + " cost "
                   + QByteArray::number(f.costSum, 'f', 0) + " charged "
                   + QByteArray::number(f.chargedSum, 'f', 0));
}
} // namespace QTest

class PeriodFiguresTest : public QObject
{
    Q_OBJECT
private slots:
    void periodOfTable_data();
    void periodOfTable();
    void reportStopsAtTheFirstBadCell_data();
    void reportStopsAtTheFirstBadCell();
    void ticketWithBadCellsStillCounts_data();
    void ticketWithBadCellsStillCounts();
    void earningAndAverage();
    void fullTableSumsEveryTicket();
};

void PeriodFiguresTest::periodOfTable_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("recordCount");
    QTest::addColumn<QStringList>("period"); // day, month, year as the fields hold them
    QTest::addColumn<PeriodFigures>("expected");

    const int shopCount = int(kShop.size());
    QTest::newRow("day") << kShop << shopCount << period("15", "03", "2009") << figures(2, 60, 260);
    // "--" stands for a part that is not chosen. The month takes one ticket more than the day
    // while both sums stay at 60 and 260, so a ticket that adds nothing is still counted.
    QTest::newRow("month") << kShop << shopCount << period("--", "03", "2009")
                           << figures(3, 60, 260);
    // Without a month the day is ignored, so "15" does not narrow the year.
    QTest::newRow("year, whatever the day")
        << kShop << shopCount << period("15", "--", "2009") << figures(4, 90, 350);
    QTest::newRow("hexadecimal and signed")
        << kShop << shopCount << period("--", "--", "2010") << figures(1, 16, 20);
    QTest::newRow("same day of another year")
        << kShop << shopCount << period("15", "03", "2010") << figures(1, 16, 20);
    QTest::newRow("no match") << kShop << shopCount << period("--", "05", "2011")
                              << figures(0, 0, 0);
    // Dates are compared as text, not as numbers: "5" does not find "05".
    QTest::newRow("day not typed as listed")
        << kShop << shopCount << period("5", "03", "2009") << figures(0, 0, 0);
    QTest::newRow("empty year, day and month")
        << kShop << shopCount << period("15", "03", "") << figures(0, 0, 0);
    QTest::newRow("empty year, month")
        << kShop << shopCount << period("--", "03", "") << figures(0, 0, 0);
    // With no month and no year every row without a return date matches, the empty row after
    // the last ticket included.
    QTest::newRow("empty year alone") << QStringList {"15.03.2009|100|250", "|5|7"} << 2
                                      << period("--", "--", "") << figures(2, 5, 7);
    QTest::newRow("empty cost and charge") << QStringList {"20.06.2012||", "20.06.2012||"} << 2
                                           << period("20", "06", "2012") << figures(2, 0, 0);
    // An "x", "0x" or "$" prefix means hexadecimal, and leading spaces and a sign are accepted.
    // The costs are 10 - 3 + 31 = 38 and the charges 16 + 32 + 7 = 55.
    QTest::newRow("other whole-number forms")
        << QStringList {"01.01.2015|x0a|0x10", "01.01.2015|  -3|0X20", "01.01.2015|$1F|+7"} << 3
        << period("--", "--", "2015") << figures(3, 38, 55);
    // Each amount fits in 32 bits on its own, but the two charges add up to 4294967294, which a
    // qint32 sum could not hold.
    QTest::newRow("sums past 32 bits")
        << QStringList {"09.09.2014|0|2147483647", "09.09.2014|-2147483648|2147483647"} << 2
        << period("09", "09", "2014") << figures(2, -2147483648.0, 4294967294.0);
    // The row after RecordCount is examined, the ones beyond it are not.
    QTest::newRow("rows up to one past the count")
        << QStringList {"03.03.2016|1|2", "03.03.2016|10|20", "03.03.2016|100|200"} << 1
        << period("03", "03", "2016") << figures(2, 11, 22);
    // The month piece is seven characters from the fourth, the year piece four from the
    // seventh; a day is the whole date.
    QTest::newRow("month piece of a longer date")
        << QStringList {"15.03.2009!|1|3"} << 1 << period("--", "03", "2009") << figures(1, 1, 3);
    // The same date matched by month in the row above; as a day it fails, because the extra "!" is
    // part of the text compared.
    QTest::newRow("whole date for a day")
        << QStringList {"15.03.2009!|1|3"} << 1 << period("15", "03", "2009") << figures(0, 0, 0);
    // From the fourth character the first date gives ".2009" and the second "3.2009", and neither
    // equals "03.2009".
    QTest::newRow("short date, month piece cut")
        << QStringList {"1.3.2009|1|3", "xx03.2009|5|5"} << 2 << period("--", "03", "2009")
        << figures(0, 0, 0);
    // The year piece has four characters at most, so a year typed with a trailing space can match
    // no date.
    QTest::newRow("spaces in the year count")
        << QStringList {"15.03.2009|1|3"} << 1 << period("--", "--", "2009 ") << figures(0, 0, 0);
    // Dates with a character the code page lacks are kept as text: their pieces are cut by
    // character as the others are by byte, and a character outside the Basic Multilingual
    // Plane counts twice, as it does in the text.
    QTest::newRow("date kept as text") << QStringList {"日5.03.2009|1|3", "15.03.2009|10|30"} << 2
                                       << period("--", "03", "2009") << figures(2, 11, 33);
    // The emoji takes two positions. In the first date the fourth position is therefore the dot
    // before the month and the piece is ".03.200"; in the second, which lacks the digit, "03.2009"
    // falls into place.
    QTest::newRow("date kept as text, two-unit character")
        << QStringList {"😀5.03.2009|1|3", "😀.03.2009|10|30"} << 2 << period("--", "03", "2009")
        << figures(1, 10, 30);
    QTest::newRow("year the code page lacks")
        << QStringList {"01.01.20日9|1|3", "01.01.2009|10|30"} << 2 << period("--", "--", "20日9")
        << figures(1, 1, 3);
    QTest::newRow("day kept as text") << QStringList {"15.03.2009日|1|3", "15.03.2009|10|30"} << 2
                                      << period("15", "03", "2009日") << figures(1, 1, 3);
    // The year piece of the first date is cut to "Двад" and matches, while the second date ends
    // after "Дв" and does not.
    QTest::newRow("Cyrillic year piece") << QStringList {"01.01.Двадцать|1|3", "01.01.Дв|10|30"}
                                         << 2 << period("--", "--", "Двад") << figures(1, 1, 3);
}

void PeriodFiguresTest::periodOfTable()
{
    QFETCH(QStringList, rows);
    QFETCH(int, recordCount);
    QFETCH(QStringList, period);
    QFETCH(PeriodFigures, expected);

    TicketTable table;
    fillReturns(table, rows);
    const ReportPeriod chosen = ReportPeriod::fromFields(period[0], period[1], period[2]);
    QCOMPARE(periodFigures(table, recordCount, chosen), expected);
}

void PeriodFiguresTest::reportStopsAtTheFirstBadCell_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("offending");

    QTest::newRow("currency word") << QStringList {"01.05.2017|12 грн|5"} << "2017"
                                   << "12 грн";
    // Spaces are accepted before a number, as in "  -3" above, but not after it.
    QTest::newRow("trailing space") << QStringList {"01.05.2017|12 |5"} << "2017"
                                    << "12 ";
    QTest::newRow("bad charge") << QStringList {"01.05.2017|12|5,50"} << "2017"
                                << "5,50";
    // One more than the largest qint32. The limit applies to each amount, although the sums may go
    // beyond it.
    QTest::newRow("past 32 bits") << QStringList {"01.05.2017|2147483648|1"} << "2017"
                                  << "2147483648";
    QTest::newRow("cost kept as text") << QStringList {"01.05.2017|12日|5"} << "2017"
                                       << "12日";
    // Both amounts are bad, and the error names "a": within a row the cost is read first.
    QTest::newRow("cost before charge") << QStringList {"01.05.2017|a|b"} << "2017"
                                        << "a";
    // Rows are read from the top, so the bad charge of the second row is reported before the bad
    // cost of the third.
    QTest::newRow("first bad row")
        << QStringList {"01.05.2017|1|2", "01.05.2017|3|bad", "01.05.2017|worse|4"} << "2017"
        << "bad";
    // An empty year matches tickets without a return date, so the unreadable cost of a ticket
    // still in the shop stops the report too.
    QTest::newRow("ticket not handed back, empty year") << kShop << ""
                                                        << "12 грн";
}

void PeriodFiguresTest::reportStopsAtTheFirstBadCell()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, year);
    QFETCH(QString, offending);

    TicketTable table;
    fillReturns(table, rows);
    try {
        periodFigures(table, int(rows.size()), ReportPeriod(ReportPeriod::Mode::Year, year));
        // Reached only if no exception was thrown; without it a report that silently accepted the
        // bad amount would pass.
        QFAIL("no conversion error");
    } catch (const platform::ConversionError &error) {
        // The message quotes the cell exactly as stored, so for the trailing space case it
        // contains '12 ' with the space.
        QCOMPARE(error.message(),
                 QStringLiteral("'%1' is not a valid integer value").arg(offending));
    }
}

void PeriodFiguresTest::ticketWithBadCellsStillCounts_data()
{
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("charged");
    QTest::addColumn<bool>("costUnreadable");
    QTest::addColumn<bool>("chargedUnreadable");
    QTest::addColumn<PeriodFigures>("expected"); // after a first ticket of 10 and 30

    // "$10" is hexadecimal 16, which brings the charges from 30 to 46.
    QTest::newRow("both read") << "5"
                               << "$10" << false << false << figures(2, 15, 46);
    QTest::newRow("empty ones add 0") << ""
                                      << "" << false << false << figures(2, 10, 30);
    // The two amounts are independent: the bad cost adds nothing, but the charge of 7 is still
    // summed.
    QTest::newRow("bad cost") << "abc"
                              << "7" << true << false << figures(2, 10, 37);
    // The leading space is accepted and the cost becomes 14; the trailing one makes the charge
    // unreadable, so it stays at 30.
    QTest::newRow("bad charge") << " 4"
                                << "7 " << false << true << figures(2, 14, 30);
    QTest::newRow("both bad") << "1.5"
                              << "много" << true << true << figures(2, 10, 30);
}

void PeriodFiguresTest::ticketWithBadCellsStillCounts()
{
    QFETCH(QString, cost);
    QFETCH(QString, charged);
    QFETCH(bool, costUnreadable);
    QFETCH(bool, chargedUnreadable);
    QFETCH(PeriodFigures, expected);

    PeriodFigures sums;
    // A good ticket goes in first, so the case shows that an unreadable amount leaves the sums
    // already gathered as they were.
    QVERIFY(!sums.addTicket(u"10", u"30").any());
    const UnreadableAmounts unreadable = sums.addTicket(cost, charged);
    QCOMPARE(unreadable.cost, costUnreadable);
    QCOMPARE(unreadable.charged, chargedUnreadable);
    QCOMPARE(sums, expected);
}

void PeriodFiguresTest::earningAndAverage()
{
    // With no tickets the average is 0, not the result of a division by zero.
    QCOMPARE(PeriodFigures().averageEarning(), 0.0);
    const PeriodFigures losses = figures(2, 45, 5);
    // Earning is charged minus cost, 5 - 45 = -40, and may be negative; over two tickets the
    // average is -20.
    QCOMPARE(losses.earning(), -40.0);
    QCOMPARE(losses.averageEarning(), -20.0);
    QCOMPARE(figures(3, 0, 100).averageEarning(), 100.0 / 3);
}

void PeriodFiguresTest::fullTableSumsEveryTicket()
{
    // Every ticket of a full table matches, so every cost and charge is read; the sums
    // pass the 32-bit range. (Its speed is measured by the benchmark, not here.)
    TicketTable table;
    // One row is reused for the whole table and only its ticket number changes, so the expected
    // sums are simple products of the row count.
    RowCells row;
    row[colReturnDate] = QStringLiteral("15.03.2009");
    row[colCost] = QStringLiteral("120");
    row[colCharged] = QStringLiteral("350");
    // Tickets occupy rows 1 to kMaxTickets, the last one included.
    for (int r = 1; r <= kMaxTickets; ++r) {
        row[colTicketNo] = QString::number(r);
        table.setRowCellsQuietly(r, row);
    }
    QCOMPARE(periodFigures(table, kMaxTickets, ReportPeriod::fromFields("--", "--", "2009")),
             figures(kMaxTickets, 120.0 * kMaxTickets, 350.0 * kMaxTickets));
}

TOLVIK_TEST_CLASS(PeriodFiguresTest)
#include "test_PeriodFigures.moc"
