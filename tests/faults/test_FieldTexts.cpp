// Texts the register file cannot hold as they are: characters outside code page 1251 in
// every field, and texts far longer than a field.
#include "FaultRegisters.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "platform/Cp1251.h"
#include "register/RegisterFile.h"
#include "register/TicketRecord.h"

#include <QFileInfo>
#include <QTest>

using namespace tickets;

namespace {

// Three rows put a neighbour on each side of the changed ticket, so text that spills into the
// record before or after it shows as a changed byte.
constexpr int kTickets = 3;
constexpr int kChangedTicket = 2; // the ticket whose cell gets the text
constexpr int kFields = kColumnCount + 3; // the cells, then the three header lines

// Returns a reference into vars, so the same call reads a line or assigns it. Any number other
// than the firm's or the master's yields the contacts, so callers pass header fields only, not
// table columns.
QString &headerLine(ProgramVariables &vars, int field)
{
    return field == kFirmField  ? vars.ReceiptFirm
        : field == kMasterField ? vars.ReceiptMaster
                                : vars.ReceiptContacts;
}

void setField(TicketContents &reg, int field, const QString &text)
{
    if (field < kColumnCount)
        reg.table.setCell(field, kChangedTicket, text);
    else
        headerLine(reg.vars, field) = text;
}

// Each call saves through a new RegisterFile in a folder of its own, so two results differ only by
// what reg held. The folder object has to outlive the read, as base.dat is named relative to it.
QByteArray savedRegister(const TicketContents &reg)
{
    testsupport::WorkingFolder folder;
    RegisterFile file;
    if (!file.save(reg.table, reg.vars))
        return "(save failed)";
    return testsupport::readFile(QStringLiteral("base.dat"));
}

// Splits a byte position into a zero-based record and an offset within it. For column 2, only
// offsets from 2 * kFieldSize up to, but not including, 3 * kFieldSize in record 1 count, since
// ticket 2 is the second record. A header line is repeated in every record, so there the offset
// alone decides.
bool inChangedField(qsizetype at, int field)
{
    const qsizetype record = at / kRecordSize;
    const qsizetype offset = at % kRecordSize;
    const bool fieldBytes = offset >= field * kFieldSize && offset < (field + 1) * kFieldSize;
    return fieldBytes && (field >= kColumnCount || record == kChangedTicket - 1);
}

} // namespace

class FieldTextTest : public QObject
{
    Q_OBJECT
private slots:
    // Each character the code page lacks becomes one "?", a pair of surrogates included; the
    // cut at 50 counts stored bytes; no byte outside the field changes.
    void unrepresentable_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");

        // This letter is one byte in code page 1251. After 49 of them one stored byte is left,
        // which the emoji's "?" takes, and the z is cut; after 50 nothing of the emoji is stored.
        const QString ya = QStringLiteral("я");
        const QByteArray yaByte = platform::toCp1251(ya);
        const struct
        {
            const char *name;
            QString text;
            QByteArray stored;
        } texts[] = {
            {"CJK", QStringLiteral("维修中-手机"),
             "???"
             "-??"},
            {"emoji", QStringLiteral("OK 📱👍"), "OK ??"},
            {"combining marks", QStringLiteral("е\u0301ё\u0308x"),
             platform::toCp1251(u"е") + "?" + platform::toCp1251(u"ё") + "?x"},
            {"emoji across the cut", ya.repeated(49) + QStringLiteral("📱z"),
             yaByte.repeated(49) + "?"},
            {"emoji past the cut", ya.repeated(50) + QStringLiteral("📱"), yaByte.repeated(50)},
            {"60 emoji", QStringLiteral("😀").repeated(60), QByteArray(50, '?')},
            {"a lone surrogate", QString(QChar(0xd83d)) + QStringLiteral("ab"), "?ab"},
        };
        for (int field = 0; field < kFields; ++field) {
            for (const auto &t : texts)
                QTest::addRow("field %d, %s", field, t.name) << field << t.text << t.stored;
        }
    }
    void unrepresentable()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);

        TicketContents reg;
        faults::fillRegister(reg, kTickets);
        // Saved before the text is set, so the later byte comparison sees the effect of that one
        // change.
        const QByteArray plain = savedRegister(reg);
        setField(reg, field, text);
        const QByteArray bytes = savedRegister(reg);

        QCOMPARE(bytes.size(), plain.size());
        for (int record = 0; record < kTickets; ++record) {
            // A cell is checked in its own ticket's record only, a header line in all three.
            if (field < kColumnCount && record != kChangedTicket - 1)
                continue;
            const qsizetype at = qsizetype(record) * kRecordSize + field * kFieldSize;
            QCOMPARE(int(quint8(bytes[at])), int(stored.size()));
            QCOMPARE(bytes.mid(at + 1, stored.size()), stored);
        }
        // Indexing plain by the same position relies on the equal sizes checked above.
        for (qsizetype at = 0; at < bytes.size(); ++at) {
            if (!inChangedField(at, field) && bytes[at] != plain[at])
                QFAIL(qPrintable(QStringLiteral("byte %1 changed").arg(at)));
        }

        // Read back, the field holds the question marks.
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
        TicketContents read;
        QCOMPARE(RegisterFile().open(read.table, read.vars), RegisterFile::OpenResult::Opened);
        const QString readBack = field < kColumnCount ? read.table.cell(field, kChangedTicket)
                                                      : headerLine(read.vars, field);
        QCOMPARE(readBack, platform::fromCp1251(stored));
    }

    // Texts of 10,000 characters in every cell and header line: the table keeps them whole,
    // the file keeps the first 50 characters of each, and both operations go on working.
    void longTexts()
    {
        testsupport::WorkingFolder folder;
        TicketContents reg;
        const QString pattern = QStringLiteral("Длинный текст 0123456789 ");
        // The row and field in front make each text distinct, so swapped fields would show. The
        // pattern has 25 characters: 401 repeats give 10,025, cut to 9,992. The 8 held back leave
        // room for a prefix such as "2/0 ", and the callers pad the rest with dots.
        auto longText = [&pattern](int field, int row) {
            return QStringLiteral("%1/%2 ").arg(row).arg(field)
                + pattern.repeated(10000 / pattern.size() + 1).left(10000 - 8);
        };
        for (int row = 1; row <= kTickets; ++row) {
            for (int c = 0; c < kColumnCount; ++c)
                reg.table.setCell(c, row, longText(c, row).leftJustified(10000, u'.'));
        }
        reg.vars.RecordCount = kTickets;
        reg.vars.NextTicketNo = kTickets + 1;
        for (int field = kFirmField; field <= kContactsField; ++field)
            headerLine(reg.vars, field) = longText(field, 0).leftJustified(10000, u'.');

        QCOMPARE(reg.table.cell(colFault, 2).size(), 10000);
        // The model counts rows from 0 and takes the row first, while cell() takes the column
        // first and counts rows from 1.
        QCOMPARE(reg.table.data(reg.table.index(1, colFault)).toString(),
                 reg.table.cell(colFault, 2));

        RegisterFile file;
        QVERIFY(file.save(reg.table, reg.vars));
        QCOMPARE(QFileInfo(QStringLiteral("base.dat")).size(), qint64(kTickets) * kRecordSize);
        // Memory keeps the whole texts until the file is read again.
        QCOMPARE(reg.vars.ReceiptFirm.size(), 10000);

        TicketContents read;
        QCOMPARE(file.open(read.table, read.vars), RegisterFile::OpenResult::Opened);
        QCOMPARE(read.vars.RecordCount, kTickets);
        for (int row = 1; row <= kTickets; ++row) {
            // Cutting by characters matches the file's cut by bytes only because every character
            // in these texts has a one-byte code.
            for (int c = 0; c < kColumnCount; ++c)
                QCOMPARE(read.table.cell(c, row), reg.table.cell(c, row).left(kMaxFieldText));
        }
        for (int field = kFirmField; field <= kContactsField; ++field)
            QCOMPARE(headerLine(read.vars, field), headerLine(reg.vars, field).left(kMaxFieldText));
        // The number comes back as 4 although every ticket number cell held a long text too.
        QCOMPARE(read.vars.NextTicketNo, kTickets + 1);
    }
};

TOLVIK_TEST_CLASS(FieldTextTest)
#include "test_FieldTexts.moc"
