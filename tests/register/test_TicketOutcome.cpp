// The outcome of a repair as the edit dialog reads it from a ticket row and writes it back.
#include "TestMain.h"
#include "TicketFixtures.h"
#include "register/TicketOutcome.h"

#include <QTest>

using namespace tickets;

// The test table carries this type through addColumn and QFETCH, which go through Qt's meta-type
// system. The macro specialises a Qt template, so it has to stand outside every namespace and
// spell the type out in full.
Q_DECLARE_METATYPE(std::optional<tickets::Readiness>)

namespace {

// Handed to writeOutcome as the current day, so the expected dates don't depend on the clock.
const QString kToday = QStringLiteral("05.03.2021");

using testsupport::ticketCells;

} // namespace

// Qt Test calls each slot ending in _data first and then runs its partner once for every row added
// there. The status text and the writing are tested from such rows; reading a row back is a single
// fixed case.
class TicketOutcomeTest : public QObject
{
    Q_OBJECT
private slots:
    void statusText_data();
    void statusText();
    void writeOutcome_data();
    void writeOutcome();
    void readBackAsWritten();
};

void TicketOutcomeTest::statusText_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<std::optional<Readiness>>("readiness");
    // The dash is a known status with a value of its own, NotChosen. The empty optional below
    // means the text is no status at all.
    QTest::newRow("new ticket") << "-" << std::optional(Readiness::NotChosen);
    QTest::newRow("ready") << "OK" << std::optional(Readiness::Ready);
    QTest::newRow("unrepaired") << "X" << std::optional(Readiness::Unrepaired);
    QTest::newRow("empty") << "" << std::optional<Readiness>();
    QTest::newRow("lower case") << "ok" << std::optional<Readiness>();
    // The letter is U+0425, which looks like the Latin X (U+0058) but is another character, so it
    // must not read as Unrepaired.
    QTest::newRow("Cyrillic Х") << "Х" << std::optional<Readiness>();
    QTest::newRow("trailing space") << "OK " << std::optional<Readiness>();
    QTest::newRow("leading space") << " X" << std::optional<Readiness>();
}

void TicketOutcomeTest::statusText()
{
    QFETCH(QString, status);
    QFETCH(std::optional<Readiness>, readiness);
    QCOMPARE(readinessOfStatus(status), readiness);
}

void TicketOutcomeTest::writeOutcome_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("returnDate");
    QTest::addColumn<bool>("handedBack");
    // Passed as the number of the enumerator and cast back in the test.
    QTest::addColumn<int>("readiness");
    QTest::addColumn<QString>("expectedStatus");
    QTest::addColumn<QString>("expectedReturnDate");
    const int none = int(Readiness::NotChosen);
    const int ready = int(Readiness::Ready);
    const int unrepaired = int(Readiness::Unrepaired);
    QTest::newRow("nothing chosen keeps all") << "-"
                                              << "" << false << none << "-"
                                              << "";
    QTest::newRow("ready, handed back") << "-"
                                        << "" << true << ready << "OK" << kToday;
    // The tick alone sets the date: readiness is NotChosen here, so "OK" stays while 01.02.2020
    // gives way to today.
    QTest::newRow("later day replaces the date") << "OK"
                                                 << "01.02.2020" << true << none << "OK" << kToday;
    // Without the tick the date is left alone, not cleared.
    QTest::newRow("unticked keeps the date") << "OK"
                                             << "01.02.2020" << false << none << "OK"
                                             << "01.02.2020";
    QTest::newRow("ready becomes unrepaired") << "OK"
                                              << "" << false << unrepaired << "X"
                                              << "";
    QTest::newRow("unrepaired becomes ready") << "X"
                                              << "" << false << ready << "OK"
                                              << "";
    // NotChosen writes no status, so even a text that stands for no readiness survives the edit.
    QTest::newRow("unknown status kept") << "??"
                                         << "" << false << none << "??"
                                         << "";
}

void TicketOutcomeTest::writeOutcome()
{
    QFETCH(QString, status);
    QFETCH(QString, returnDate);
    QFETCH(bool, handedBack);
    QFETCH(int, readiness);
    QFETCH(QString, expectedStatus);
    QFETCH(QString, expectedReturnDate);

    TicketTable table;
    const RowCells before = ticketCells(7, status, returnDate);
    table.setRowCells(1, before);
    TicketOutcome outcome;
    // A different text in each place ("new 0", "new 1") makes two swapped columns show.
    for (size_t i = 0; i < outcome.texts.size(); ++i)
        outcome.texts[i] = QStringLiteral("new %1").arg(i);
    outcome.handedBack = handedBack;
    outcome.readiness = Readiness(readiness);

    // Needs its qualifier: inside this class the bare name would find the test slot.
    tickets::writeOutcome(table, 1, outcome, kToday);

    // Starts from the whole row as it was, so a write to a column outside the outcome fails the
    // comparison too.
    RowCells expected = before;
    for (size_t i = 0; i < outcome.texts.size(); ++i)
        expected[kOutcomeColumns[i]] = outcome.texts[i];
    expected[colStatus] = expectedStatus;
    expected[colReturnDate] = expectedReturnDate;
    QCOMPARE(table.rowCells(1), expected);
}

void TicketOutcomeTest::readBackAsWritten()
{
    TicketTable table;
    table.setRowCells(3, ticketCells(3, QStringLiteral("X"), QStringLiteral("01.02.2020")));
    const TicketOutcome outcome = readOutcome(table, 3);
    // The fixture's cells are named by column and ticket: column 5 of ticket 3 would hold "c5-3".
    for (size_t i = 0; i < kOutcomeColumns.size(); ++i)
        QCOMPARE(outcome.texts[i], QStringLiteral("c%1-3").arg(int(kOutcomeColumns[i])));
    QVERIFY(outcome.handedBack);
    QCOMPARE(outcome.readiness, std::optional(Readiness::Unrepaired));
    // Row 4 was never written and has no return date, so it must not read as handed back.
    QVERIFY(!readOutcome(table, 4).handedBack);
}

TOLVIK_TEST_CLASS(TicketOutcomeTest)
#include "test_TicketOutcome.moc"
