// The period report's texts: its figures as the value labels show them, in the system's
// decimal separator, over the computation of the register's period figures.
#include "LocaleUnderTest.h"
#include "TestMain.h"
#include "TicketFixtures.h"
#include "platform/IntegerText.h"
#include "reports/PeriodReport.h"

#include <QTest>

using namespace tickets;

namespace {

using testsupport::fillReturns;
const QStringList &kShop = testsupport::kReturnsShop;

// Joins the two halves of a number with the locale's separator at run time: "33" and
// "3333333333333" give 33,3333333333333 under ru_RU and 33.3333333333333 under C.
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

QStringList texts(const reports::PeriodReportTexts &report)
{
    // The same order as in figures(), since the two lists are compared element by element.
    return {report.count, report.costSum, report.chargedSum, report.average, report.total};
}

} // namespace

class PeriodReportTest : public QObject
{
    Q_OBJECT
private slots:
    void labelTexts_data();
    void labelTexts();
    void fieldsChooseThePeriod();
    void badNumberReachesTheCaller();
};

// Lets QtTest carry the struct in a data column. The macro has to stand outside every namespace,
// hence the qualified name.
Q_DECLARE_METATYPE(tickets::PeriodFigures)

void PeriodReportTest::labelTexts_data()
{
    QTest::addColumn<PeriodFigures>("figures");
    QTest::addColumn<QStringList>("expected");

    // With no tickets there is nothing to divide by: the average must still read "0".
    QTest::newRow("nothing handed back") << PeriodFigures {0, 0, 0} << kNothing;
    QTest::newRow("whole average")
        << PeriodFigures {2, 60, 260} << figures(2, "60", "260", "100", "200");
    QTest::newRow("empty cost and charge")
        << PeriodFigures {2, 0, 0} << figures(2, "0", "0", "0", "0");
    QTest::newRow("losses") << PeriodFigures {2, 45, 5} << figures(2, "45", "5", "-20", "-40");
    QTest::newRow("100 over 3") << PeriodFigures {3, 0, 100}
                                << figures(3, "0", "100", withPoint("33", "3333333333333"), "100");
    // 260 - 60 = 200, and 200 / 3 is shown with 15 significant digits, the last one rounded up.
    QTest::newRow("two thirds") << PeriodFigures {3, 60, 260}
                                << figures(3, "60", "260", withPoint("66", "6666666666667"), "200");
    // The total is 4294967294 + 2147483648 = 6442450942 and its half 3221225471; neither fits a
    // signed 32-bit integer.
    QTest::newRow("sums past 32 bits")
        << PeriodFigures {2, -2147483648.0, 4294967294.0}
        << figures(2, "-2147483648", "4294967294", "3221225471", "6442450942");
    QTest::newRow("full table") << PeriodFigures {65534, 120.0 * 65534, 350.0 * 65534}
                                << figures(65534, "7864080", "22936900", "230", "15072820");
}

void PeriodReportTest::labelTexts()
{
    QFETCH(PeriodFigures, figures);
    QFETCH(QStringList, expected);
    QCOMPARE(texts(reports::reportTexts(figures)), expected);
}

void PeriodReportTest::fieldsChooseThePeriod()
{
    TicketTable table;
    fillReturns(table, kShop);
    const int count = int(kShop.size());
    QCOMPARE(texts(reports::PeriodReport(table, count, "--", "03", "2009")),
             figures(3, "60", "260", withPoint("66", "6666666666667"), "200"));
    // With "--" for the month the day does not narrow the choice, and the whole year is counted.
    // The dialog's test relies on the same rule when it counts tickets of the 15th and the 16th
    // with the day field at 15.
    QCOMPARE(texts(reports::PeriodReport(table, count, "15", "--", "2009")),
             figures(4, "90", "350", "65", "260"));
    QCOMPARE(texts(reports::PeriodReport(table, count, "15", "03", "2010")),
             figures(1, "16", "20", "4", "4"));
}

void PeriodReportTest::badNumberReachesTheCaller()
{
    TicketTable table;
    fillReturns(table, kShop);
    try {
        // The temporary is built only for the exception its constructor lets out: this choice of
        // fields takes in the row with the bad cell.
        reports::PeriodReport(table, int(kShop.size()), "--", "--", "");
        QFAIL("no conversion error");
    } catch (const platform::ConversionError &error) {
        // The message has no closing full stop here; the dialog's error box shows it with one.
        QCOMPARE(error.message(), QStringLiteral("'12 грн' is not a valid integer value"));
    }
}

TOLVIK_TEST_CLASS(PeriodReportTest)
#include "test_PeriodReport.moc"
