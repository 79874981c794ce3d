// A register at the room of the table: 65534 tickets open and save as any other register;
// a file of one record more is not read past the table and is never written over.
#include "FaultRegisters.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterFile.h"
#include "register/TicketRecord.h"

#include <QCryptographicHash>
#include <QTest>

using namespace tickets;

namespace {

// Every record the same but its ticket number and, in the last one, the counter: quick to
// make at this size and still tells the rows apart.
QByteArray registerOf(int records)
{
    TicketRecord record;
    record.cells = faults::ticketCells(1);
    record.receiptLines.firm = QStringLiteral("Толвик");
    record.nextTicketNo = records + 1;
    QByteArray bytes(qsizetype(records) * kRecordSize, Qt::Uninitialized);
    for (int i = 0; i < records; ++i) {
        record.cells[colTicketNo] = QString::number(i + 1);
        encodeRecord(record, bytes.data() + qsizetype(i) * kRecordSize);
    }
    return bytes;
}

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

} // namespace

class FullRegisterTest : public QObject
{
    Q_OBJECT
private slots:
    void fullRegisterOpensAndSaves()
    {
        testsupport::WorkingFolder folder;
        const QByteArray bytes = registerOf(kMaxTickets);
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));

        TicketContents reg;
        RegisterFile file;
        QCOMPARE(file.open(reg.table, reg.vars), RegisterFile::OpenResult::Opened);
        QCOMPARE(reg.vars.RecordCount, kMaxTickets);
        QCOMPARE(reg.table.cell(colTicketNo, kMaxTickets), QString::number(kMaxTickets));
        QCOMPARE(reg.vars.NextTicketNo, kMaxTickets + 1);
        QCOMPARE(reg.vars.ReceiptFirm, QStringLiteral("Толвик"));

        QVERIFY(file.save(reg.table, reg.vars));
        QVERIFY(testsupport::readFile(QStringLiteral("base.dat")) == bytes);
    }

    // The new-ticket dialog's refusal at the limit is its own; here, the register's side.
    void oneRecordMoreThanTheTable()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerOf(kMaxTickets + 1)));
        const QByteArray digest = fileDigest(QStringLiteral("base.dat"));

        TicketContents reg;
        RegisterFile file;
        QCOMPARE(file.open(reg.table, reg.vars), RegisterFile::OpenResult::Failed);
        QCOMPARE(reg.vars.RecordCount, kMaxTickets);
        QCOMPARE(reg.table.cell(colTicketNo, kMaxTickets), QString::number(kMaxTickets));
        QCOMPARE(reg.table.cell(colTicketNo, kMaxTickets + 1), QString());
        QCOMPARE(reg.vars.NextTicketNo, 1); // taken only after the whole file
        QCOMPARE(reg.vars.ReceiptFirm, QString());

        // The ticket the table had no row for is still in the file, and stays there.
        QVERIFY(file.savesRefused());
        QVERIFY(!file.save(reg.table, reg.vars));
        QCOMPARE(fileDigest(QStringLiteral("base.dat")), digest);
    }
};

TOLVIK_TEST_CLASS(FullRegisterTest)
#include "test_FullRegister.moc"
