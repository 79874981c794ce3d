// The figures of the workbook's summary sheets, gathered ticket by ticket: the months and
// years agree with the period report's own computation, the undated line, the cells that add
// nothing, the phones in the shop and the clients and phones that come back.
#include "ShopTickets.h"
#include "TestMain.h"
#include "register/PeriodFigures.h"
#include "tools/WorkbookFigures.h"
#include "tools/WorkbookSheets.h"

#include <QTest>

using namespace tickets;
using tools::WorkbookFigures;

namespace {

// "number|intake|return|cost|charged|phone|IMEI|client"; missing parts are empty.
RowCells ticket(const QString &line)
{
    // split() keeps empty parts, so "4|||||||Никто" still puts the name in the eighth place. A
    // line may also stop early: value() gives an empty string past the end, where operator[] would
    // be out of range.
    const QStringList parts = line.split(u'|');
    RowCells cells;
    cells[colTicketNo] = parts.value(0);
    cells[colIntakeDate] = parts.value(1);
    cells[colReturnDate] = parts.value(2);
    cells[colCost] = parts.value(3);
    cells[colCharged] = parts.value(4);
    cells[colClientPhone] = parts.value(5);
    cells[colImei] = parts.value(6);
    cells[colClientName] = parts.value(7);
    // Any text in the return part makes the ticket "OK", even one that is no date, such as
    // "вчера".
    cells[colStatus] = parts.value(2).isEmpty() ? QStringLiteral("-") : QStringLiteral("OK");
    return cells;
}

// Tickets are added in the order of the lines. The tests rely on it: ties keep this order, and the
// last client's name comes from the last line.
WorkbookFigures figuresOf(const QStringList &lines)
{
    WorkbookFigures figures;
    for (const QString &line : lines)
        figures.addTicket(ticket(line));
    return figures;
}

// The form in which the report's month mode takes its month: March 2021 becomes "03.2021".
QString monthKey(const QDate &month)
{
    return month.toString(QStringLiteral("MM.yyyy"));
}

// Text for failure messages, as count / cost / charged. The sums are rounded to whole numbers
// here, while the checks compare the figures themselves, so two unequal figures can print alike.
QByteArray describe(const PeriodFigures &f)
{
    return QByteArray::number(f.count) + " / " + QByteArray::number(f.costSum, 'f', 0) + " / "
        + QByteArray::number(f.chargedSum, 'f', 0);
}

} // namespace

// The tests of the gathered figures add all tickets first and then read the results, comparing
// them with hand-counted values or, for the generated shop, with periodFigures() over the same
// tickets.
class WorkbookFiguresTest : public QObject
{
    Q_OBJECT

private slots:
    void monthOfDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QDate>("month");
        // A month is represented by its first day, so the 5th of March gives 1 March.
        QTest::newRow("date") << "05.03.2009" << QDate(2009, 3, 1);
        // The same piece the report's month mode compares: "MM.YYYY" from the fourth character.
        QTest::newRow("no such day") << "32.03.2009" << QDate(2009, 3, 1);
        QTest::newRow("trailing text") << "05.03.2009 г." << QDate(2009, 3, 1);
        // The lower bound of this reading is 1900, a year earlier than that of the date cells,
        // which refuse this same date.
        QTest::newRow("1900") << "01.01.1900" << QDate(1900, 1, 1);
        QTest::newRow("before 1900") << "31.12.1899" << QDate();
        QTest::newRow("month 13") << "05.13.2009" << QDate();
        QTest::newRow("month 0") << "05.00.2009" << QDate();
        QTest::newRow("slashes") << "05/03/2009" << QDate();
        // With one digit missing in front, the fourth character is the "3" of the month, and
        // "3.2009" is no "MM.YYYY".
        QTest::newRow("one-digit day") << "5.03.2009" << QDate();
        QTest::newRow("short year") << "05.03.09" << QDate();
        QTest::newRow("words") << "вчера" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }

    void monthOfDate()
    {
        QFETCH(QString, date);
        QFETCH(QDate, month);
        QCOMPARE(tools::monthOfDateText(date).value_or(QDate()), month);
    }

    void monthsFromFirstToLastWithoutGaps()
    {
        // Ticket 1 counts in January when taken in and in April when handed back. Tickets 3 and 4
        // are both taken in in February; 4 comes back in March with empty sums, which add 0, and 3
        // comes back on no readable date.
        const WorkbookFigures figures = figuresOf({
            "1|15.01.2020|03.04.2020|100|300",
            "2|abc||5|5", // not handed back: its cost and charge count nowhere
            "3|10.02.2020|вчера|10|40",
            "4|28.02.2020|02.03.2020||",
        });
        const std::vector<tools::MonthLine> months = figures.months();
        // The span runs from the earliest intake, January, to the latest hand-back, April. The
        // size is checked before the loop below, which indexes the vector without a bounds check.
        QCOMPARE(months.size(), std::size_t(4));
        const QList<QDate> expectedMonths
            = {QDate(2020, 1, 1), QDate(2020, 2, 1), QDate(2020, 3, 1), QDate(2020, 4, 1)};
        const QList<int> takenIn = {1, 2, 0, 0};
        // Each figure is given as count, cost, charged. March has a ticket handed back with no
        // money in it, which differs from the empty figures of January and February.
        const QList<PeriodFigures> back = {PeriodFigures {}, PeriodFigures {},
                                           PeriodFigures {1, 0, 0}, PeriodFigures {1, 100, 300}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(months[i].month, expectedMonths[i]);
            QCOMPARE(months[i].figures.takenIn, takenIn[i]);
            QVERIFY2(months[i].figures.handedBack == back[i],
                     describe(months[i].figures.handedBack));
        }
        // An intake and a hand-back that are not dates.
        QCOMPARE(figures.undated().takenIn, 1);
        // Ticket 3 was taken in on a valid date, yet its hand-back lands here with its 10 and 40:
        // intake and hand-back are placed separately, each by its own date.
        QVERIFY2(figures.undated().handedBack == (PeriodFigures {1, 10, 40}),
                 describe(figures.undated().handedBack));
        const std::vector<tools::YearLine> years = figures.years();
        QCOMPARE(years.size(), std::size_t(1));
        QCOMPARE(years[0].year, 2020);
        // Tickets 1, 3 and 4. The year's hand-backs are only tickets 1 and 4, so the undated 10
        // and 40 of ticket 3 are missing from its sums as well.
        QCOMPARE(years[0].figures.takenIn, 3);
        QVERIFY(years[0].figures.handedBack == (PeriodFigures {2, 100, 300}));
    }

    void cellThatIsNoNumberAddsNothingAndIsNamed()
    {
        // A bad cell drops only itself: the ticket is still counted and its other sum still added.
        // Cost is 50 + 0 + 10 = 60 and charged is 200 + 100 + 0 = 300, over 3 tickets.
        const WorkbookFigures figures = figuresOf({
            "11|01.05.2021|05.05.2021|50|200",
            "12|02.05.2021|06.05.2021|abc|100",
            "13|03.05.2021|07.05.2021|10|12 грн",
        });
        const tools::MonthLine may = figures.months().at(0);
        QVERIFY2(may.figures.handedBack == (PeriodFigures {3, 60, 300}),
                 describe(may.figures.handedBack));
        // (300 - 60) / 3: the tickets with a bad cell stay in the divisor.
        QCOMPARE(may.figures.handedBack.averageEarning(), 80.0);
        // Named in the order the tickets were added, with the cell's text unchanged. The year must
        // carry the same list as its only month.
        QCOMPARE(may.figures.unreadable, (QStringList {"№ 12: «abc»", "№ 13: «12 грн»"}));
        QCOMPARE(figures.years().at(0).figures.unreadable, may.figures.unreadable);
    }

    // A year of bad cells is named as far as a cell holds, then counted.
    void unreadableCellsFitOneCell_data()
    {
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("named");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("a few") << 3 << 3;
        QTest::newRow("just fit") << 537 << 537; // 537 × 61 - 2 = 32755 characters
        // The ending "; … и ещё 1464" takes 14 characters. After 537 names it would bring the text
        // to 32769, so one more name is given up: 536 names and the ending make 32708.
        QTest::newRow("too many") << 2000 << 536; // room kept for the count
    }

    void unreadableCellsFitOneCell()
    {
        QFETCH(int, names);
        QFETCH(int, named);
        QStringList cells;
        // The number is padded to five digits so that every name has the same length, on which the
        // counts in the table depend.
        for (int i = 0; i < names; ++i) // 59 characters each, 61 with the separator
            cells << tools::unreadableCellName(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                                               QString(48, u'ж'));
        const QString text = tools::unreadableCellsText(cells);
        QVERIFY(text.size() <= workbook::kLongestCellText);
        // Each name holds one "№", and neither the filler letters nor the ending has any, so this
        // counts the names written out.
        QCOMPARE(text.count(u'№'), named);
        if (named < names)
            QVERIFY2(text.endsWith(QStringLiteral("; … и ещё %1").arg(names - named)),
                     qPrintable(text.right(40)));
        else
            QCOMPARE(text, cells.join(QStringLiteral("; ")));
    }

    // The sheet's lines and the report window's computation over the same tickets: every
    // month and every year, to the last digit.
    void everyMonthAndYearAsTheReportShowsIt()
    {
        // The same generated tickets go two ways: into the TicketTable that periodFigures() reads,
        // and one by one into WorkbookFigures. The comparison means something only while both get
        // the same list.
        const QList<QStringList> shop = shoptickets::generatedTickets(1500);
        TicketTable table;
        const int count = shoptickets::fillTable(table, shop);
        WorkbookFigures figures;
        for (const QStringList &fields : shop)
            figures.addTicket(shoptickets::cellsOf(fields));

        const std::vector<tools::MonthLine> months = figures.months();
        QCOMPARE(months.front().month, QDate(2019, 11, 1));
        // Adds up the report's own counts, so that the check after the loop can tell that the
        // months compared were not mostly empty.
        qint32 handedBack = 0;
        for (std::size_t i = 0; i < months.size(); ++i) {
            const tools::MonthLine &line = months[i];
            // Each month must follow directly on the one before, so a skipped or repeated month
            // fails even if its figures agree.
            if (i > 0)
                QCOMPARE(line.month, months[i - 1].month.addMonths(1));
            const PeriodFigures report = periodFigures(
                table, count, ReportPeriod(ReportPeriod::Mode::Month, monthKey(line.month)));
            QVERIFY2(line.figures.handedBack == report,
                     monthKey(line.month).toUtf8() + ": " + describe(line.figures.handedBack)
                         + " vs " + describe(report));
            QVERIFY(line.figures.unreadable.isEmpty());
            handedBack += report.count;
        }
        // The quiet months are there, with nothing in them.
        const auto quiet = std::find_if(months.begin(), months.end(), [](const auto &line) {
            return line.month == QDate(2021, 3, 1);
        });
        // Must come before the lines below, since dereferencing the end iterator is undefined.
        QVERIFY(quiet != months.end());
        QCOMPARE(quiet->figures.takenIn, 0);
        QCOMPARE(quiet->figures.handedBack.count, 0);
        QVERIFY(handedBack > 1000);

        for (const tools::YearLine &line : figures.years()) {
            // With "--" in the first two fields the period is the whole year, the counterpart of a
            // YearLine.
            const PeriodFigures report = periodFigures(
                table, count, ReportPeriod::fromFields("--", "--", QString::number(line.year)));
            QVERIFY2(line.figures.handedBack == report,
                     QByteArray::number(line.year) + ": " + describe(line.figures.handedBack)
                         + " vs " + describe(report));
        }
        // No hand-back fell outside the dated lines, so the comparisons above covered them all.
        QCOMPARE(figures.undated().handedBack.count, 0);
    }

    void phonesInTheShopOldestFirst()
    {
        // Most lines stop after the intake, which leaves the return date empty and the phone in
        // the shop. Ticket 4 has a return date and must not appear, although its intake equals
        // that of 2 and 5.
        const WorkbookFigures figures = figuresOf({
            "1|10.01.2021",
            "2|05.01.2021",
            "3|не помню",
            "4|05.01.2021|06.01.2021", // handed back
            "5|05.01.2021",
            "6|",
            "7|31.12.2020",
        });
        QStringList order;
        for (const tools::WaitingTicket &waiting : figures.waiting())
            order << waiting.cells[colTicketNo];
        // Equal dates keep the table's order; intakes that are not dates come last.
        QCOMPARE(order, (QStringList {"7", "2", "5", "1", "3", "6"}));
        QCOMPARE(figures.waiting().front().intake, QDate(2020, 12, 31));
        // The last one is ticket 6, whose empty intake is no date; it is listed with no intake
        // rather than left out.
        QVERIFY(!figures.waiting().back().intake);
    }

    void clientsAndPhonesMostTicketsFirst()
    {
        // Phone 067 has tickets 3, 5 and 7, 050 has 1 and 6, and 099 has 8. The dates are
        // deliberately out of table order, so that first and last intake differ from first and
        // last line.
        const WorkbookFigures figures = figuresOf({
            "1|03.02.2021||||050|111|Иванов",
            "2|01.02.2021||||-|222|Без телефона",
            "3|05.02.2021|06.02.2021||100|067|222|Петров",
            "4|||||||Никто",
            "5|07.01.2021|08.02.2021||50|067|333|Петров П.",
            "6|09.02.2021|09.02.2021||abc|050||Иванов И.",
            "7|не дата|10.02.2021||25|067|-|Петрова",
            "8|11.02.2021||||099|111|Сидоров",
        });
        const std::vector<tools::VisitLine> clients = figures.clients();
        QStringList keys;
        for (const tools::VisitLine &line : clients)
            keys << line.key;
        // "-" and the empty phone are no client number; equal counts keep the table's order.
        QCOMPARE(keys, (QStringList {"067", "050", "099"}));
        const tools::VisitLine &returning = clients[0];
        QCOMPARE(returning.tickets, 3);
        // From ticket 5, although ticket 3 stands before it. Ticket 7 has no readable intake: it
        // counts as a visit but moves neither the first nor the last date.
        QCOMPARE(returning.firstIntake, QDate(2021, 1, 7));
        QCOMPARE(returning.lastIntake, QDate(2021, 2, 5));
        // 100 + 50 + 25, from tickets 3, 5 and 7; the missing intake date of ticket 7 does not
        // keep its charge out.
        QCOMPARE(returning.chargedSum, 175.0);
        // The name on the last line added for this phone, ticket 7, not the one with the latest
        // intake date, which is ticket 3.
        QCOMPARE(returning.lastClient, QStringLiteral("Петрова"));
        QCOMPARE(clients[1].lastClient, QStringLiteral("Иванов И."));
        // Ticket 1 has an empty charge and ticket 6 an unreadable one. Both add 0, but only the
        // second is named as unreadable.
        QCOMPARE(clients[1].chargedSum, 0.0);
        QCOMPARE(clients[1].unreadable, QStringList {"№ 6: «abc»"});

        QStringList imeis;
        // Joins key and count so that one comparison checks order and numbers together. 111 comes
        // from tickets 1 and 8, and 222 from 2 and 3. The "-" of ticket 7 is a key here, unlike in
        // the clients' list.
        for (const tools::VisitLine &line : figures.phones())
            imeis << line.key + u'×' + QString::number(line.tickets);
        // Only the empty IMEI is left out.
        QCOMPARE(imeis, (QStringList {"111×2", "222×2", "333×1", "-×1"}));
    }
};

TOLVIK_TEST_CLASS(WorkbookFiguresTest)
#include "test_WorkbookFigures.moc"
