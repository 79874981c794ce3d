// The period computation over small ticket tables.
#include "LocaleUnderTest.h"
#include "TestMain.h"
#include "platform/IntegerText.h"
#include "reports/PeriodReport.h"

#include <QTest>

#include <algorithm>

using namespace tickets;

namespace {

// A fixture row is "return date|cost|charged"; the other cells do not matter to the report.
void fill(TicketTable &table, const QStringList &rows)
{
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList cells = rows[i].split(u'|');
        RowCells row;
        row[colTicketNo] = QString::number(i + 1);
        row[colReturnDate] = cells.value(0);
        row[colCost] = cells.value(1);
        row[colCharged] = cells.value(2);
        table.setRowCells(i + 1, row);
    }
}

// A shop's few tickets: two handed back on 15 March 2009, one the next day with nothing
// entered, one in April, one in 2010 with a hexadecimal cost, and one not handed back yet
// whose cost and charge are not whole numbers.
const QStringList kShop = {
    QStringLiteral("15.03.2009|100|250"), QStringLiteral("16.03.2009||"),
    QStringLiteral("15.03.2009|-40|10"),  QStringLiteral("01.04.2009|30|90"),
    QStringLiteral("15.03.2010|$10|+20"), QStringLiteral("|12 грн|abc"),
};

QString withPoint(const char *whole, const char *fraction)
{
    return QLatin1String(whole) + testsupport::expectedDecimalSeparator() + QLatin1String(fraction);
}

QString money(const QString &number)
{
    return number + QStringLiteral(" грн. (руб.)");
}

// The five texts of a report: the count and the four sums of money.
QStringList figures(int count, const QString &cost, const QString &charged, const QString &average,
                    const QString &total)
{
    return {QString::number(count) + QStringLiteral(" шт."), money(cost), money(charged),
            money(average), money(total)};
}

const QStringList kNothing = figures(0, "0", "0", "0", "0");

QStringList period(const char *day, const char *month, const char *year)
{
    return {QLatin1String(day), QLatin1String(month), QLatin1String(year)};
}

QStringList texts(const reports::PeriodReportTexts &report)
{
    return {report.count, report.costSum, report.chargedSum, report.average, report.total};
}

} // namespace

class PeriodReportTest : public QObject
{
    Q_OBJECT
private slots:
    void report_data();
    void report();
    void badNumber_data();
    void badNumber();
    void fullTableSumsEveryTicket();
};

void PeriodReportTest::report_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("recordCount");
    QTest::addColumn<QStringList>("period"); // day, month, year
    QTest::addColumn<QStringList>("expected");

    const int shopCount = int(kShop.size());
    QTest::newRow("day") << kShop << shopCount << period("15", "03", "2009")
                         << figures(2, "60", "260", "100", "200");
    QTest::newRow("month") << kShop << shopCount << period("--", "03", "2009")
                           << figures(3, "60", "260", withPoint("66", "6666666666667"), "200");
    QTest::newRow("year, whatever the day")
        << kShop << shopCount << period("15", "--", "2009") << figures(4, "90", "350", "65", "260");
    QTest::newRow("hexadecimal and signed")
        << kShop << shopCount << period("--", "--", "2010") << figures(1, "16", "20", "4", "4");
    QTest::newRow("same day of another year")
        << kShop << shopCount << period("15", "03", "2010") << figures(1, "16", "20", "4", "4");
    QTest::newRow("no match") << kShop << shopCount << period("--", "05", "2011") << kNothing;
    QTest::newRow("day not typed as listed")
        << kShop << shopCount << period("5", "03", "2009") << kNothing;
    QTest::newRow("empty year, day and month")
        << kShop << shopCount << period("15", "03", "") << kNothing;
    QTest::newRow("empty year, month") << kShop << shopCount << period("--", "03", "") << kNothing;

    // With no month and no year every row without a return date matches, the empty row after
    // the last ticket included.
    QTest::newRow("empty year alone") << QStringList {"15.03.2009|100|250", "|5|7"} << 2
                                      << period("--", "--", "") << figures(2, "5", "7", "1", "2");
    QTest::newRow("empty cost and charge")
        << QStringList {"20.06.2012||", "20.06.2012||"} << 2 << period("20", "06", "2012")
        << figures(2, "0", "0", "0", "0");
    QTest::newRow("losses") << QStringList {"01.02.2011|50|20", "02.02.2011|-5|-15"} << 2
                            << period("--", "02", "2011") << figures(2, "45", "5", "-20", "-40");
    QTest::newRow("100 over 3") << QStringList {"07.07.2013||100", "07.07.2013||", "07.07.2013||"}
                                << 3 << period("07", "07", "2013")
                                << figures(3, "0", "100", withPoint("33", "3333333333333"), "100");
    QTest::newRow("other whole-number forms")
        << QStringList {"01.01.2015|x0a|0x10", "01.01.2015|  -3|0X20", "01.01.2015|$1F|+7"} << 3
        << period("--", "--", "2015")
        << figures(3, "38", "55", withPoint("5", "66666666666667"), "17");
    QTest::newRow("sums past 32 bits")
        << QStringList {"09.09.2014|0|2147483647", "09.09.2014|-2147483648|2147483647"} << 2
        << period("09", "09", "2014")
        << figures(2, "-2147483648", "4294967294", "3221225471", "6442450942");
    // The row after RecordCount is examined, the ones beyond it are not.
    QTest::newRow("rows up to one past the count")
        << QStringList {"03.03.2016|1|2", "03.03.2016|10|20", "03.03.2016|100|200"} << 1
        << period("03", "03", "2016") << figures(2, "11", "22", withPoint("5", "5"), "11");
    // The month piece is seven characters from the fourth, the year piece four from the
    // seventh; a day is the whole date.
    QTest::newRow("month piece of a longer date")
        << QStringList {"15.03.2009!|1|3"} << 1 << period("--", "03", "2009")
        << figures(1, "1", "3", "2", "2");
    QTest::newRow("whole date for a day")
        << QStringList {"15.03.2009!|1|3"} << 1 << period("15", "03", "2009") << kNothing;
    QTest::newRow("spaces in the year count")
        << QStringList {"15.03.2009|1|3"} << 1 << period("--", "--", "2009 ") << kNothing;
}

void PeriodReportTest::report()
{
    QFETCH(QStringList, rows);
    QFETCH(int, recordCount);
    QFETCH(QStringList, period);
    QFETCH(QStringList, expected);

    TicketTable table;
    fill(table, rows);
    QCOMPARE(texts(reports::PeriodReport(table, recordCount, period[0], period[1], period[2])),
             expected);
}

void PeriodReportTest::badNumber_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("offending");

    QTest::newRow("currency word") << QStringList {"01.05.2017|12 грн|5"} << "2017"
                                   << "12 грн";
    QTest::newRow("trailing space") << QStringList {"01.05.2017|12 |5"} << "2017"
                                    << "12 ";
    QTest::newRow("bad charge") << QStringList {"01.05.2017|12|5,50"} << "2017"
                                << "5,50";
    QTest::newRow("past 32 bits") << QStringList {"01.05.2017|2147483648|1"} << "2017"
                                  << "2147483648";
    QTest::newRow("cost before charge") << QStringList {"01.05.2017|a|b"} << "2017"
                                        << "a";
    QTest::newRow("first bad row")
        << QStringList {"01.05.2017|1|2", "01.05.2017|3|bad", "01.05.2017|worse|4"} << "2017"
        << "bad";
    QTest::newRow("ticket not handed back, empty year") << kShop << ""
                                                        << "12 грн";
}

void PeriodReportTest::badNumber()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, year);
    QFETCH(QString, offending);

    TicketTable table;
    fill(table, rows);
    try {
        reports::PeriodReport(table, int(rows.size()), "--", "--", year);
        QFAIL("no conversion error");
    } catch (const platform::ConversionError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("'%1' is not a valid integer value").arg(offending));
    }
}

void PeriodReportTest::fullTableSumsEveryTicket()
{
    // Every ticket of a full table matches, so every cost and charge is read; the sums
    // pass the 32-bit range. (Its speed is measured by the benchmark, not here.)
    TicketTable table;
    RowCells row;
    row[colReturnDate] = QStringLiteral("15.03.2009");
    row[colCost] = QStringLiteral("120");
    row[colCharged] = QStringLiteral("350");
    for (int r = 1; r <= kMaxTickets; ++r) {
        row[colTicketNo] = QString::number(r);
        table.setRowCellsQuietly(r, row);
    }
    const reports::PeriodReportTexts report
        = reports::PeriodReport(table, kMaxTickets, "--", "--", "2009");
    QCOMPARE(report.count, QStringLiteral("65534 шт."));
    QCOMPARE(report.total, money("15072820"));
}

TOLVIK_TEST_CLASS(PeriodReportTest)
#include "test_PeriodReport.moc"
