// A workbook put together from a table of its sheets: every part is named from the sheet's
// place in the table, the chart's drawing goes with the sheet the table marks as having it,
// and a sheet writer that fails stops the archive before its end.
#include "TestMain.h"
#include "workbook/XlsxWorkbook.h"

#include <QMap>
#include <QTest>

#include <zlib.h>

namespace {

using workbook::WorkbookSheet;
using workbook::XlsxSheet;

// The entries of an archive by name, inflated, read through its central directory; empty when
// the archive is not one.
QMap<QByteArray, QByteArray> entriesOf(const QByteArray &archive)
{
    const auto le16 = [&](qsizetype at) {
        return quint32(quint8(archive[at])) | quint32(quint8(archive[at + 1])) << 8;
    };
    const auto le32 = [&](qsizetype at) {
        return le16(at) | le16(at + 2) << 16;
    };
    QMap<QByteArray, QByteArray> entries;
    const qsizetype end = archive.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > archive.size())
        return entries;
    qsizetype at = qsizetype(le32(end + 16));
    for (quint32 i = 0, count = le16(end + 10); i < count; ++i) {
        if (at + 46 > archive.size() || le32(at) != 0x02014b50)
            return {};
        const quint32 compressed = le32(at + 20), size = le32(at + 24);
        const quint32 nameLength = le16(at + 28);
        const QByteArray name = archive.mid(at + 46, nameLength);
        const qsizetype local = qsizetype(le32(at + 42));
        const qsizetype data = local + 30 + le16(local + 26) + le16(local + 28);
        QByteArray content(qsizetype(size), Qt::Uninitialized);
        z_stream stream = {};
        if (inflateInit2(&stream, -15) != Z_OK)
            return {};
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(archive.constData()) + data);
        stream.avail_in = compressed;
        stream.next_out = reinterpret_cast<Bytef *>(content.data());
        stream.avail_out = size;
        const int result = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        if (result != Z_STREAM_END || stream.total_out != size)
            return {};
        entries.insert(name, content);
        at += 46 + nameLength + le16(at + 30) + le16(at + 32);
    }
    return entries;
}

// A sheet of two columns and three rows of figures; the one with the chart charts them.
WorkbookSheet figuresSheet(const QString &name, bool streamed, bool hasChart)
{
    WorkbookSheet sheet;
    sheet.name = name;
    sheet.streamed = streamed;
    sheet.hasChart = hasChart;
    sheet.write = [hasChart](XlsxSheet &cells) {
        cells.writeHeader({QStringLiteral("Месяц"), QStringLiteral("Сумма")});
        for (workbook::SheetRow row = 1; row <= 3; ++row) {
            cells.writeWhole(row, 0, row);
            cells.writeWhole(row, 1, row * 100);
        }
        if (hasChart) {
            workbook::ColumnChart chart;
            chart.title = QStringLiteral("Суммы");
            chart.firstRow = 1;
            chart.lastRow = 3;
            chart.valueColumn = 1;
            chart.categoryFormat = "0";
            cells.showChart(chart);
        }
        return true;
    };
    return sheet;
}

QByteArray archiveOf(workbook::XlsxWorkbook &book, bool *written)
{
    QByteArray archive;
    workbook::ZipWriter zip(
        [&archive](QByteArrayView bytes) {
            archive.append(bytes.data(), bytes.size());
            return true;
        },
        QDateTime(QDate(2026, 12, 24), QTime(20, 0)));
    *written = book.prepare() && book.writeTo(zip, QDateTime(QDate(2026, 12, 24), QTime(20, 0)));
    return archive;
}

const QStringList kNames
    = {QStringLiteral("Первый"), QStringLiteral("Второй"), QStringLiteral("Третий")};

} // namespace

class WorkbookPartsTest : public QObject
{
    Q_OBJECT

private slots:
    // The chart's sheet at each place of the table, kept or streamed.
    void chartGoesWithItsSheet_data()
    {
        QTest::addColumn<int>("chartAt");
        QTest::addColumn<bool>("streamed");
        QTest::newRow("first, kept") << 0 << false;
        QTest::newRow("second, kept") << 1 << false;
        QTest::newRow("third, streamed") << 2 << true;
    }

    void chartGoesWithItsSheet()
    {
        QFETCH(int, chartAt);
        QFETCH(bool, streamed);
        std::vector<WorkbookSheet> table;
        for (int i = 0; i < int(kNames.size()); ++i)
            table.push_back(figuresSheet(kNames[i], streamed, i == chartAt));
        workbook::XlsxWorkbook book(std::move(table));
        bool written = false;
        const auto entries = entriesOf(archiveOf(book, &written));
        QVERIFY(written);

        for (int i = 0; i < int(kNames.size()); ++i) {
            const QByteArray sheet = "xl/worksheets/sheet" + QByteArray::number(i + 1) + ".xml";
            const QByteArray rels
                = "xl/worksheets/_rels/sheet" + QByteArray::number(i + 1) + ".xml.rels";
            QVERIFY2(entries.contains(sheet), sheet.constData());
            QCOMPARE(entries.value(sheet).contains("<drawing r:id=\"rId1\"/>"), i == chartAt);
            QCOMPARE(entries.contains(rels), i == chartAt);
        }
        const QByteArray rels
            = "xl/worksheets/_rels/sheet" + QByteArray::number(chartAt + 1) + ".xml.rels";
        QVERIFY(entries.value(rels).contains("Target=\"../drawings/drawing1.xml\""));
        QVERIFY(entries.contains("xl/drawings/drawing1.xml"));
        // The chart's ranges name the sheet by its name in the table.
        const QByteArray range = "'" + kNames[chartAt].toUtf8() + "'!$B$2:$B$4";
        QVERIFY2(entries.value("xl/charts/chart1.xml").contains(range), range.constData());
    }

    // The list of sheets, their content types, relationships and titles follow the table.
    void partsNamedFromTheTable()
    {
        std::vector<WorkbookSheet> table;
        for (const QString &name : kNames)
            table.push_back(figuresSheet(name, false, false));
        workbook::XlsxWorkbook book(std::move(table));
        bool written = false;
        const auto entries = entriesOf(archiveOf(book, &written));
        QVERIFY(written);

        const QByteArray list = entries.value("xl/workbook.xml");
        const QByteArray types = entries.value("[Content_Types].xml");
        const QByteArray relationships = entries.value("xl/_rels/workbook.xml.rels");
        const QByteArray titles = entries.value("docProps/app.xml");
        qsizetype previous = -1;
        for (int i = 0; i < int(kNames.size()); ++i) {
            const QByteArray number = QByteArray::number(i + 1);
            const qsizetype at
                = list.indexOf("<sheet name=\"" + kNames[i].toUtf8() + "\" sheetId=\"" + number
                               + "\" r:id=\"rId" + number + "\"/>");
            QVERIFY2(at > previous, qPrintable(kNames[i]));
            previous = at;
            QVERIFY(types.contains("PartName=\"/xl/worksheets/sheet" + number + ".xml\""));
            QVERIFY(relationships.contains("Id=\"rId" + number + "\"")
                    && relationships.contains("Target=\"worksheets/sheet" + number + ".xml\""));
            QVERIFY(titles.contains("<vt:lpstr>" + kNames[i].toUtf8() + "</vt:lpstr>"));
        }
        QVERIFY(!entries.contains("xl/worksheets/sheet4.xml"));
        // No sheet shows a chart: neither a drawing nor its content type.
        QVERIFY(!entries.contains("xl/drawings/drawing1.xml"));
        QVERIFY(!types.contains("drawing"));
        QVERIFY(entries.value("xl/worksheets/sheet1.xml").contains("tabSelected=\"1\""));
        QVERIFY(!entries.value("xl/worksheets/sheet2.xml").contains("tabSelected"));
    }

    // A writer that fails, when the sheet is first written or when it is streamed: the
    // workbook says so, and the archive gets no end, so that no half workbook passes for one.
    void failingWriterStops_data()
    {
        QTest::addColumn<int>("failingCall");
        QTest::newRow("first call") << 1;
        QTest::newRow("while streamed") << 2;
    }

    void failingWriterStops()
    {
        QFETCH(int, failingCall);
        std::vector<WorkbookSheet> table;
        table.push_back(figuresSheet(kNames[0], false, false));
        WorkbookSheet failing = figuresSheet(kNames[1], true, false);
        int calls = 0;
        failing.write = [&calls, failingCall, write = failing.write](XlsxSheet &sheet) {
            return ++calls != failingCall && write(sheet);
        };
        table.push_back(failing);
        table.push_back(figuresSheet(kNames[2], false, false));
        workbook::XlsxWorkbook book(std::move(table));
        bool written = true;
        const QByteArray archive = archiveOf(book, &written);
        QVERIFY(!written);
        QCOMPARE(calls, failingCall);
        QVERIFY(!archive.contains(QByteArray("PK\x05\x06", 4)));
        QVERIFY(!archive.contains("xl/worksheets/sheet3.xml"));
    }
};

TOLVIK_TEST_CLASS(WorkbookPartsTest)
#include "test_WorkbookParts.moc"
