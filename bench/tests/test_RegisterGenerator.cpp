// The made-up registers: real register files that read back as made, shaped like a shop's.
#include "RegisterGenerator.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "platform/IntegerText.h"
#include "register/RegisterFile.h"
#include "register/TicketRecord.h"

#include <QDate>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <bitset>

using namespace tickets;

// Checks generated registers against one reference set of 5000 tickets, which initTestCase puts
// into m_made before the other tests run. The tests then only read m_made: they compare it with a
// file written and read back, with a second run of the same seed, and with the rules its rows
// should follow. The last test leaves m_made aside and starts the generator as a separate program,
// judging it by its exit code and the file it leaves.
class RegisterGeneratorTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsBackAsMade();
    void typedTextsTakeEveryLength();
    void ticketsLookLikeAShopsYears();
    void sameSeedSameRegister();
    void generateCommand_data();
    void generateCommand();

private:
    static constexpr int kTickets = 5000;
    TicketContents m_made;
};

void RegisterGeneratorTest::initTestCase()
{
    benchdata::RegisterGenerator().fill(m_made, kTickets);
}

void RegisterGeneratorTest::readsBackAsMade()
{
    testsupport::WorkingFolder folder;
    // The file must be called base.dat, because open() below is given no name and has to find this
    // same file.
    QVERIFY(benchdata::writeRegister(kTickets, QStringLiteral("base.dat")));
    // The file is nothing but fixed-size records, with no header or trailer, so its size follows
    // from the ticket count.
    QCOMPARE(QFileInfo(QStringLiteral("base.dat")).size(), qint64(kTickets) * kRecordSize);

    TicketContents read;
    QCOMPARE(RegisterFile().open(read.table, read.vars), RegisterFile::OpenResult::Opened);
    QCOMPARE(read.vars.RecordCount, kTickets);
    QCOMPARE(read.vars.NextTicketNo, m_made.vars.NextTicketNo);
    QCOMPARE(read.vars.ReceiptFirm, m_made.vars.ReceiptFirm);
    QCOMPARE(read.vars.ReceiptMaster, m_made.vars.ReceiptMaster);
    QCOMPARE(read.vars.ReceiptContacts, m_made.vars.ReceiptContacts);
    // The comparisons above would also pass if the lines were empty on both sides.
    QVERIFY(!read.vars.ReceiptFirm.isEmpty());
    for (int row = 1; row <= kTickets; ++row)
        QCOMPARE(read.table.rowCells(row), m_made.table.rowCells(row));
}

void RegisterGeneratorTest::typedTextsTakeEveryLength()
{
    // One bit for each length from 0 to kMaxFieldText inclusive, hence the extra one.
    std::bitset<kMaxFieldText + 1> lengths;
    for (int row = 1; row <= kTickets; ++row) {
        for (int c = 0; c < kColumnCount; ++c) {
            const qsizetype length = m_made.table.cellView(c, row).size();
            // This has to come before set(), which throws on a position outside the bitset.
            QVERIFY2(length <= kMaxFieldText, qPrintable(m_made.table.cell(c, row)));
            lengths.set(std::size_t(length));
        }
    }
    // On failure the bits are printed with the longest length at the left, and each 0 marks a
    // length that no cell had.
    QVERIFY2(lengths.all(), lengths.to_string().c_str());
}

void RegisterGeneratorTest::ticketsLookLikeAShopsYears()
{
    const auto dateOf = [this](int column, int row) {
        return QDate::fromString(m_made.table.cell(column, row), QStringLiteral("dd.MM.yyyy"));
    };
    // Starting from 0 also demands that the first ticket number is positive.
    qint32 previousNo = 0;
    QDate previousIntake;
    int returned = 0;
    QSet<QString> statuses, marks;
    for (int row = 1; row <= kTickets; ++row) {
        const qint32 no = platform::StrToInt(m_made.table.cell(colTicketNo, row));
        QVERIFY(no > previousNo);
        previousNo = no;
        const QDate intake = dateOf(colIntakeDate, row);
        QVERIFY(intake.isValid());
        // Several tickets may share an intake date, unlike a number, which has to rise with each
        // row. The first row has no earlier date to compare with.
        QVERIFY(!previousIntake.isValid() || intake >= previousIntake);
        previousIntake = intake;
        QVERIFY(!m_made.table.cell(colClientName, row).isEmpty());
        statuses.insert(m_made.table.cell(colStatus, row));
        marks.insert(m_made.table.cell(colReceiptMark, row));
        // A ticket without a return date is still in the shop, so its cost and charge are not
        // checked.
        if (m_made.table.cellView(colReturnDate, row).isEmpty())
            continue;
        ++returned;
        // A return date that cannot be parsed fails here too, since an invalid QDate sorts before
        // a valid one.
        QVERIFY(dateOf(colReturnDate, row) >= intake);
        // The period report reads these as whole numbers.
        qint32 cost = 0, charged = 0;
        QVERIFY(platform::tryStrToInt(m_made.table.cell(colCost, row), cost));
        QVERIFY(platform::tryStrToInt(m_made.table.cell(colCharged, row), charged));
    }
    QVERIFY(previousNo < m_made.vars.NextTicketNo);
    // previousIntake now holds the last row's date, so the register has to span more than 1825
    // days.
    QVERIFY(dateOf(colIntakeDate, 1).daysTo(previousIntake) > 5 * 365);
    // With 5000 tickets, more than 4000 must have been returned.
    QVERIFY(returned > kTickets * 8 / 10);
    // Comparing whole sets fails on an unexpected value as well as on one that never occurs.
    QCOMPARE(statuses, (QSet<QString> {"-", "OK", "X"}));
    QCOMPARE(marks, (QSet<QString> {"+", "-", ""}));
}

void RegisterGeneratorTest::sameSeedSameRegister()
{
    TicketContents again, other;
    benchdata::RegisterGenerator().fill(again, kTickets);
    // A different seed, to show that the seed really changes the rows.
    benchdata::RegisterGenerator(2).fill(other, kTickets);
    int othersDiffer = 0;
    for (int row = 1; row <= kTickets; ++row) {
        QCOMPARE(again.table.rowCells(row), m_made.table.rowCells(row));
        // The comparison adds 1 for a row that differs and 0 for one that matches. Some rows may
        // coincide by chance, so only more than 2500 of the 5000 have to differ.
        othersDiffer += other.table.rowCells(row) != m_made.table.rowCells(row);
    }
    QVERIFY(othersDiffer > kTickets / 2);
}

void RegisterGeneratorTest::generateCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<qint64>("fileSize"); // -1: no file
    QTest::newRow("some tickets") << QStringList {"12", "base.dat"} << 0
                                  << qint64(12 * kRecordSize);
    // Asking for no tickets still creates a file, an empty one, which is why a missing file is
    // written as -1 and not 0.
    QTest::newRow("none") << QStringList {"0", "base.dat"} << 0 << qint64(0);
    QTest::newRow("more than the table holds")
        << QStringList {"65535", "base.dat"} << 2 << qint64(-1);
    QTest::newRow("not a number") << QStringList {"many", "base.dat"} << 2 << qint64(-1);
    QTest::newRow("no file named") << QStringList {"12"} << 2 << qint64(-1);
    // Exit code 1 stands for a file that could not be written, 2 for arguments that were refused.
    QTest::newRow("folder that is not there")
        << QStringList {"12", "missing/base.dat"} << 1 << qint64(-1);
}

void RegisterGeneratorTest::generateCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(qint64, fileSize);
    testsupport::WorkingFolder folder;
    QProcess generate;
    generate.start(QStringLiteral(TOLVIK_GENERATE_PATH), arguments);
    // This is also false when the program could not be started, so the exit code below belongs to
    // a real run.
    QVERIFY(generate.waitForFinished(60000));
    QCOMPARE(generate.exitCode(), exitCode);
    // value(1) gives an empty name when only one argument was passed. No such file exists, so the
    // size becomes -1.
    const QFileInfo file(arguments.value(1));
    QCOMPARE(file.exists() ? file.size() : qint64(-1), fileSize);
}

TOLVIK_TEST_CLASS(RegisterGeneratorTest)
#include "test_RegisterGenerator.moc"
