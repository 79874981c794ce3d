// A save writes, for every ticket row, exactly the record that encodes the row with the
// header lines and the counter.
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterFile.h"
#include "register/TicketRecord.h"

#include <QTest>

using namespace tickets;

// Follows ticket rows from a TicketTable into base.dat and back. One test compares the saved file
// byte for byte with records built by encodeRecord(), so it checks which rows are written, in what
// order and with which header data, not the encoding itself. The other saves a text that the file
// cannot hold, checks that the table in memory still has it as typed, then opens the file into a
// second table to see the file's form. RegisterFile is given no path, so the WorkingFolder must be
// made before the first save.
class SaveRecordBytesTest : public QObject
{
    Q_OBJECT
private slots:
    void eachRowIsItsRecord_data();
    void eachRowIsItsRecord();
    void tableKeepsWhatTheFileCannot_data();
    void tableKeepsWhatTheFileCannot();
};

namespace {

using Rows = QList<QStringList>;

// Columns beyond the end of a short list stay empty, and texts beyond kColumnCount are ignored, so
// a row can list just its first cells.
RowCells cellsOf(const QStringList &texts)
{
    RowCells cells;
    for (int c = 0; c < kColumnCount && c < texts.size(); ++c)
        cells[c] = texts[c];
    return cells;
}

} // namespace

void SaveRecordBytesTest::eachRowIsItsRecord_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("headerLine");
    QTest::addColumn<int>("savedRecords");

    const QStringList full = {"7",
                              "Фёдорова Алёна Игоревна",
                              "89271234567",
                              "Nokia 6300",
                              "35",
                              "BL-5C",
                              "не вкл.",
                              "05.03.2009",
                              "500",
                              "12.03.2009",
                              "OK",
                              "ТА;АКБ",
                              "150",
                              "700",
                              "+"};
    // The same row twice must give two records: equal ticket numbers are not merged.
    QTest::newRow("every cell written") << Rows {full, full} << "ООО «Мобил-Сервис» №1" << 2;
    QTest::newRow("empty cells between written ones")
        << Rows {{"1", "Иванов", "", "", "", "", "вода"}, {"2", "", "-"}} << "" << 2;
    // 51 letters are one over the limit. In the second text the emoji takes UTF-16 units 50 and
    // 51, so the limit falls inside the pair.
    QTest::newRow("texts longer than a field are cut to 50")
        << Rows {{"3", QString(51, u'Ж'), QString(49, u'a') + "😀z", QString(60, u'x')}}
        << QString(60, u'Ф') << 1;
    // QChar(0xDC00) is half a surrogate pair standing alone, which is not a valid character.
    QTest::newRow("characters without a byte")
        << Rows {{"4", "中文", "€ and ё", QString(QChar(0xDC00))}} << "😀" << 1;
    // Ticket 6 stands after a row with an empty number, so only one of the three rows is saved.
    QTest::newRow("the walk ends at the first row without a number")
        << Rows {{"5", "a"}, {"", "no number"}, {"6", "after the gap"}} << "" << 1;
}

void SaveRecordBytesTest::eachRowIsItsRecord()
{
    QFETCH(Rows, rows);
    QFETCH(QString, headerLine);
    QFETCH(int, savedRecords);
    testsupport::WorkingFolder folder;

    TicketTable table;
    ProgramVariables vars;
    // Table rows count from 1, the list from 0.
    for (int r = 0; r < rows.size(); ++r)
        table.setRowCells(r + 1, cellsOf(rows[r]));
    vars.NextTicketNo = 4711;
    vars.ReceiptFirm = headerLine;
    // The three lines differ from each other, so a save that swapped two of them would not match.
    vars.ReceiptMaster = headerLine + "м";
    vars.ReceiptContacts = "тел. " + headerLine;
    // RecordCount was not set above; the ticket numbers in the table decide how many rows are
    // written.
    QVERIFY(RegisterFile().save(table, vars));

    QByteArray expected;
    for (int r = 0; r < savedRecords; ++r) {
        TicketRecord record;
        record.cells = cellsOf(rows[r]);
        record.receiptFirm = vars.ReceiptFirm;
        record.receiptMaster = vars.ReceiptMaster;
        record.receiptContacts = vars.ReceiptContacts;
        record.nextTicketNo = vars.NextTicketNo;
        // Zeroed first, so a byte that encodeRecord() leaves alone is expected as zero in the
        // file.
        QByteArray bytes(kRecordSize, '\0');
        encodeRecord(record, bytes.data());
        expected += bytes;
    }
    // Compares the whole file, so a record too many fails as well as a wrong byte.
    QCOMPARE(testsupport::readFile(folder.file("base.dat")), expected);
}

void SaveRecordBytesTest::tableKeepsWhatTheFileCannot_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("readBack"); // what the cell holds after the file is read again

    QTest::newRow("a character outside the code page") << "Łukasz Иванов"
                                                       << "?ukasz Иванов";
    // The pair is two UTF-16 units but comes back as one question mark.
    QTest::newRow("a pair of surrogates") << "Ира 😀"
                                          << "Ира ?";
    QTest::newRow("longer than a field") << QString(70, u'Щ') << QString(50, u'Щ');
    // 49 letters and one replaced character fill the 50 places; the second Ł is cut off.
    QTest::newRow("longer than a field, a character outside the code page at its end")
        << QString(49, u'a') + "ŁŁ" << QString(49, u'a') + "?";
    QTest::newRow("far longer than a field") << QString(400, u'z') << QString(50, u'z');
    QTest::newRow("a question mark of its own") << "?ukasz"
                                                << "?ukasz";
}

// Until the register is read again, a cell holds exactly what was typed into it, whatever the
// file makes of it; the file's form comes back only with the next read.
void SaveRecordBytesTest::tableKeepsWhatTheFileCannot()
{
    QFETCH(QString, typed);
    QFETCH(QString, readBack);
    testsupport::WorkingFolder folder;

    TicketTable table;
    ProgramVariables vars;
    // Both rows need a number, or the save would stop before row 2. Row 1 is there to show that a
    // long text next to it leaves it alone.
    table.setCell(colTicketNo, 1, QStringLiteral("1"));
    table.setCell(colClientName, 1, QStringLiteral("Петров"));
    table.setCell(colTicketNo, 2, QStringLiteral("2"));
    table.setCell(colClientName, 2, typed);
    vars.ReceiptFirm = typed;
    QCOMPARE(table.cell(colClientName, 2), typed);
    QVERIFY(table.cellEquals(2, colClientName, typed));

    QVERIFY(RegisterFile().save(table, vars));
    QCOMPARE(table.cell(colClientName, 2), typed);
    QVERIFY(table.cellEquals(2, colClientName, typed));
    QVERIFY(table.cellStartsWith(2, colClientName, typed.left(5)));
    QVERIFY(table.cellStartsWith(2, colClientName, typed));
    // The expected answers depend on the row. For 70 letters cut to 50, readBack is not equal but
    // is a prefix; for "?ukasz" both hold; for "Łukasz" neither does.
    QCOMPARE(table.cellEquals(2, colClientName, readBack), readBack == typed);
    QCOMPARE(table.cellStartsWith(2, colClientName, readBack), typed.startsWith(readBack));
    QCOMPARE(table.cell(colClientName, 1), QStringLiteral("Петров"));

    TicketTable read;
    ProgramVariables readVars;
    QCOMPARE(RegisterFile().open(read, readVars), RegisterFile::OpenResult::Opened);
    QCOMPARE(readVars.RecordCount, 2);
    QCOMPARE(read.cell(colClientName, 2), readBack);
    // The receipt line was given the same text, so it must be cut and replaced just as a cell is.
    QCOMPARE(readVars.ReceiptFirm, readBack);
    QVERIFY(read.cellEquals(2, colClientName, readBack));
    QCOMPARE(read.cellEquals(2, colClientName, typed), readBack == typed);
}

TOLVIK_TEST_CLASS(SaveRecordBytesTest)
#include "test_SaveRecordBytes.moc"
