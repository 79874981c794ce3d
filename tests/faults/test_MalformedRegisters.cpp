// Register files that this program never writes: cut anywhere, with length bytes past the
// field, without ticket numbers, with odd counters. The reader stays inside every field and
// record, and opening the file reads them exactly as the reader over bytes does.
#include "FaultRegisters.h"
#include "RegisterInvariants.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "platform/Cp1251.h"
#include "register/RecordReader.h"
#include "register/RegisterFile.h"
#include "register/TicketRecord.h"

#include <QDir>
#include <QTest>
#include <QtEndian>

#include <limits>

using namespace tickets;

namespace {

QByteArray withByte(QByteArray bytes, qsizetype at, char value)
{
    bytes[at] = value;
    return bytes;
}

QByteArray withCounter(QByteArray bytes, int record, qint32 counter)
{
    qToLittleEndian<qint32>(counter, bytes.data() + record * kRecordSize + kCounterOffset);
    return bytes;
}

qsizetype fieldAt(int record, int field)
{
    return qsizetype(record) * kRecordSize + qsizetype(field) * kFieldSize;
}

// The text bytes of a field, all 50 of them, whatever its length byte says.
QString wholeField(const QByteArray &bytes, int record, int field)
{
    return platform::fromCp1251(
        QByteArrayView(bytes).sliced(fieldAt(record, field) + 1, kMaxFieldText));
}

} // namespace

class MalformedRegisterTest : public QObject
{
    Q_OBJECT
private slots:
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("ticketNumbers"); // of rows 1 to RecordCount
        QTest::addColumn<QString>("clientOfFirst");
        QTest::addColumn<QString>("contacts");
        QTest::addColumn<qint32>("nextTicketNo"); // 7 where the file leaves it alone

        const QByteArray three = faults::registerBytes(3);
        const RowCells first = faults::ticketCells(1);
        const QString contacts = QStringLiteral("+7 900 123-45-67");
        const QStringList none;
        const QStringList one {QStringLiteral("1")};

        QTest::newRow("cut at 0") << QByteArray() << none << QString() << QString() << 7;
        QTest::newRow("cut at 1") << three.left(1) << none << QString() << QString() << 7;
        QTest::newRow("cut at 923") << three.left(923) << none << QString() << QString() << 7;
        QTest::newRow("cut at 924")
            << three.left(924) << one << first[colClientName] << contacts << 4;
        QTest::newRow("cut at 925")
            << three.left(925) << one << first[colClientName] << contacts << 4;
        QTest::newRow("cut inside the third")
            << three.left(2 * kRecordSize + 500) << QStringList {"1", "2"} << first[colClientName]
            << contacts << 4;

        // A length past the text stays inside the field: its 50 bytes are the text.
        const QByteArray longName
            = withByte(three.left(kRecordSize), fieldAt(0, colClientName), 51);
        QTest::newRow("length 51")
            << longName << one << wholeField(longName, 0, colClientName) << contacts << 4;
        const QByteArray longNumber
            = withByte(three.left(kRecordSize), fieldAt(0, colTicketNo), char(255));
        QTest::newRow("length 255, ticket number")
            << longNumber << QStringList {wholeField(longNumber, 0, colTicketNo)}
            << first[colClientName] << contacts << 4;
        // The last text field ends where the gap and the counter begin.
        const QByteArray longContacts
            = withCounter(withByte(three.left(kRecordSize), fieldAt(0, kContactsField), char(255)),
                          0, 0x7a7a7a7a);
        QTest::newRow("length 255, last field")
            << longContacts << one << first[colClientName]
            << wholeField(longContacts, 0, kContactsField) << 0x7a7a7a7a;

        // A record without a ticket number would end every later walk over the rows: skipped.
        QTest::newRow("no ticket number, middle record")
            << withByte(three, fieldAt(1, colTicketNo), 0) << QStringList {"1", "3"}
            << first[colClientName] << contacts << 4;
        QTest::newRow("no ticket number, last record")
            << withCounter(withByte(three, fieldAt(2, colTicketNo), 0), 1, 99)
            << QStringList {"1", "2"} << first[colClientName] << contacts << 99;
        QTest::newRow("no ticket numbers at all")
            << withByte(withByte(three.left(2 * kRecordSize), fieldAt(0, colTicketNo), 0),
                        fieldAt(1, colTicketNo), 0)
            << none << QString() << QString() << 7;

        // The counter is taken as stored, from the last record.
        for (const qint32 counter :
             {0, -1, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()}) {
            QTest::addRow("counter %d", counter)
                << withCounter(three, 2, counter) << QStringList {"1", "2", "3"}
                << first[colClientName] << contacts << counter;
        }
    }
    void malformed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, ticketNumbers);
        QFETCH(QString, clientOfFirst);
        QFETCH(QString, contacts);
        QFETCH(qint32, nextTicketNo);

        TicketContents fromBytes;
        fromBytes.vars.NextTicketNo = 7;
        QCOMPARE(readRegisterBytes(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                   std::size_t(bytes.size()), fromBytes.table, fromBytes.vars),
                 ReadResult::Complete);

        QStringList numbers;
        for (int row = 1; row <= fromBytes.vars.RecordCount; ++row)
            numbers << fromBytes.table.cell(colTicketNo, row);
        QCOMPARE(numbers, ticketNumbers);
        QCOMPARE(fromBytes.table.cell(colClientName, 1), clientOfFirst);
        QCOMPARE(fromBytes.table.cell(colTicketNo, fromBytes.vars.RecordCount + 1), QString());
        QCOMPARE(fromBytes.vars.ReceiptContacts, contacts);
        QCOMPARE(fromBytes.vars.NextTicketNo, nextTicketNo);
        const QString broken = faults::brokenRegisterInvariant(
            reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
        QVERIFY2(broken.isEmpty(), qPrintable(broken));

        // Opening the file reads it the same way, and a save writes back what was read.
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
        TicketContents fromFile;
        fromFile.vars.NextTicketNo = 7;
        RegisterFile file;
        QCOMPARE(file.open(fromFile.table, fromFile.vars), RegisterFile::OpenResult::Opened);
        QCOMPARE(fromFile.vars.RecordCount, fromBytes.vars.RecordCount);
        QCOMPARE(fromFile.vars.NextTicketNo, nextTicketNo);
        for (int row = 1; row <= fromFile.vars.RecordCount + 1; ++row)
            QCOMPARE(fromFile.table.rowCells(row), fromBytes.table.rowCells(row));
        QVERIFY(file.save(fromFile.table, fromFile.vars));
        TicketContents again;
        QCOMPARE(file.open(again.table, again.vars), RegisterFile::OpenResult::Opened);
        QCOMPARE(again.vars.RecordCount, fromFile.vars.RecordCount);
        if (again.vars.RecordCount > 0)
            QCOMPARE(again.vars.NextTicketNo, nextTicketNo);
        for (int row = 1; row <= again.vars.RecordCount; ++row)
            QCOMPARE(again.table.rowCells(row), fromFile.table.rowCells(row));
    }

    // The seeds of the fuzzer and every input it ever found a fault with.
    void corpus_data()
    {
        QTest::addColumn<QString>("path");
        const QDir corpus(QStringLiteral(FAULT_CORPUS));
        const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY(!names.isEmpty());
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << corpus.filePath(name);
    }
    void corpus()
    {
        QFETCH(QString, path);
        const QByteArray bytes = testsupport::readFile(path);
        const QString broken = faults::brokenRegisterInvariant(
            reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
    }
};

TOLVIK_TEST_CLASS(MalformedRegisterTest)
#include "test_MalformedRegisters.moc"
