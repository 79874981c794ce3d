// A save writes, for every ticket row, exactly the record that encodes the row with the
// header lines and the counter.
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterFile.h"
#include "register/TicketRecord.h"

#include <QTest>

using namespace tickets;

class SaveRecordBytesTest : public QObject
{
    Q_OBJECT
private slots:
    void eachRowIsItsRecord_data();
    void eachRowIsItsRecord();
};

namespace {

using Rows = QList<QStringList>;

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
    QTest::newRow("every cell written") << Rows {full, full} << "ООО «Мобил-Сервис» №1" << 2;
    QTest::newRow("empty cells between written ones")
        << Rows {{"1", "Иванов", "", "", "", "", "вода"}, {"2", "", "-"}} << "" << 2;
    QTest::newRow("texts longer than a field are cut to 50")
        << Rows {{"3", QString(51, u'Ж'), QString(49, u'a') + "😀z", QString(60, u'x')}}
        << QString(60, u'Ф') << 1;
    QTest::newRow("characters without a byte")
        << Rows {{"4", "中文", "€ and ё", QString(QChar(0xDC00))}} << "😀" << 1;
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
    for (int r = 0; r < rows.size(); ++r)
        table.setRowCells(r + 1, cellsOf(rows[r]));
    vars.NextTicketNo = 4711;
    vars.ReceiptFirm = headerLine;
    vars.ReceiptMaster = headerLine + "м";
    vars.ReceiptContacts = "тел. " + headerLine;
    QVERIFY(RegisterFile().save(table, vars));

    QByteArray expected;
    for (int r = 0; r < savedRecords; ++r) {
        TicketRecord record;
        record.cells = cellsOf(rows[r]);
        record.receiptFirm = vars.ReceiptFirm;
        record.receiptMaster = vars.ReceiptMaster;
        record.receiptContacts = vars.ReceiptContacts;
        record.nextTicketNo = vars.NextTicketNo;
        QByteArray bytes(kRecordSize, '\0');
        encodeRecord(record, bytes.data());
        expected += bytes;
    }
    QCOMPARE(testsupport::readFile(folder.file("base.dat")), expected);
}

TOLVIK_TEST_CLASS(SaveRecordBytesTest)
#include "test_SaveRecordBytes.moc"
