// A workbook sheet's head, which is written before its rows: the extent of its cells, the
// same whether the sheet was kept or only measured first, and the longest text a cell takes.
#include "TestMain.h"
#include "TestSupport.h"
#include "workbook/XlsxSheet.h"

#include <QTest>

#include <zlib.h>

namespace {

struct CellAt
{
    int row, column;
};

// The XML of the one entry of a zip written by ZipWriter, inflated.
QByteArray onlyEntry(const QByteArray &archive)
{
    const auto le16 = [&](int at) {
        return int(quint8(archive[at])) | int(quint8(archive[at + 1])) << 8;
    };
    const int start = 30 + le16(26) + le16(28);
    z_stream stream = {};
    if (inflateInit2(&stream, -15) != Z_OK)
        return {};
    QByteArray text(64 * 1024 * 1024, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(archive.constData()) + start);
    stream.avail_in = uInt(archive.size() - start);
    stream.next_out = reinterpret_cast<Bytef *>(text.data());
    stream.avail_out = uInt(text.size());
    const int result = inflate(&stream, Z_FINISH);
    text.truncate(qsizetype(stream.total_out));
    inflateEnd(&stream);
    return result == Z_STREAM_END ? text : QByteArray();
}

QByteArray sheetXml(workbook::XlsxSheet &sheet)
{
    QByteArray archive;
    workbook::ZipWriter zip(
        [&](QByteArrayView bytes) {
            archive.append(bytes.data(), bytes.size());
            return true;
        },
        QDateTime(QDate(2026, 12, 24), QTime(20, 0)));
    if (!sheet.writeTo(zip, "sheet.xml"))
        return {};
    return onlyEntry(archive);
}

QByteArray dimensionOf(const QByteArray &xml)
{
    const qsizetype start = xml.indexOf("<dimension ref=\"");
    if (start < 0)
        return {};
    const qsizetype from = start + 16;
    return xml.mid(from, xml.indexOf('"', from) - from);
}

// The cells of a sheet of every kind, as the summary sheets write them.
void writeMixedCells(workbook::XlsxSheet &sheet)
{
    sheet.writeHeader({QStringLiteral("№"), QStringLiteral("Дата"), QStringLiteral("Сумма")});
    for (int row = 1; row <= 3; ++row) {
        sheet.writeText(workbook::SheetRow(row), 0, QString(row * 7, QChar(u'ж')));
        sheet.writeDateText(workbook::SheetRow(row), 1,
                            row == 2 ? QStringLiteral("31.02.2009") : QStringLiteral("05.03.2009"));
        sheet.writeNumber(workbook::SheetRow(row), 2, row * 1234.5, sheet.formats().fraction);
    }
    sheet.writeWhole(5, 4, 12);
}

} // namespace

Q_DECLARE_METATYPE(QList<CellAt>)

class SheetExtentTest : public QObject
{
    Q_OBJECT

private slots:
    void dimension_data()
    {
        QTest::addColumn<QList<CellAt>>("cells");
        QTest::addColumn<QByteArray>("dimension");
        QTest::newRow("no cell") << QList<CellAt> {} << QByteArray("A1");
        QTest::newRow("one cell") << QList<CellAt> {{0, 0}} << QByteArray("A1");
        QTest::newRow("one row") << QList<CellAt> {{0, 0}, {0, 1}, {0, 2}} << QByteArray("A1:C1");
        QTest::newRow("one column")
            << QList<CellAt> {{0, 0}, {1, 0}, {2, 0}} << QByteArray("A1:A3");
        QTest::newRow("a block away from A1")
            << QList<CellAt> {{3, 4}, {1, 1}, {2, 27}} << QByteArray("B2:AB4");
        QTest::newRow("one cell away from A1") << QList<CellAt> {{9, 2}} << QByteArray("C10");
    }

    void dimension()
    {
        QFETCH(QList<CellAt>, cells);
        QFETCH(QByteArray, dimension);
        workbook::CellFormats formats;
        workbook::XlsxSheet sheet(formats);
        for (const CellAt &cell : cells)
            sheet.writeText(workbook::SheetRow(cell.row), cell.column, QStringLiteral("x"));
        QCOMPARE(dimensionOf(sheetXml(sheet)), dimension);
    }

    // A sheet too large to keep is measured first and written afterwards: its head and the
    // styles' numbers must be those of the same sheet written once.
    void measuredHeadIsTheWrittenOne()
    {
        workbook::CellFormats keptFormats;
        workbook::XlsxSheet kept(keptFormats);
        writeMixedCells(kept);
        const QByteArray xml = sheetXml(kept);

        workbook::CellFormats measuredFormats;
        workbook::XlsxSheet measured(measuredFormats);
        measured.measureOnly();
        writeMixedCells(measured);
        measured.complete();
        const QByteArray head = measured.headXml();
        QVERIFY(head.endsWith("<sheetData>"));
        QVERIFY2(xml.startsWith(head), head.constData());
        QCOMPARE(measuredFormats.stylesXml(), keptFormats.stylesXml());
    }

    // 32767 characters are the most a cell holds: a longer text is left out, and the extent
    // still counts its cell. Cyrillic takes two bytes a character, so the limit is not bytes.
    void longestCellText_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<bool>("kept");
        QTest::newRow("32767 characters") << qsizetype(32767) << true;
        QTest::newRow("32768 characters") << qsizetype(32768) << false;
    }

    void longestCellText()
    {
        QFETCH(qsizetype, length);
        QFETCH(bool, kept);
        const QString text(length, QChar(u'Ж'));
        // Written once, and measured first then written, as the tickets' sheet is.
        for (const bool measuredFirst : {false, true}) {
            workbook::CellFormats formats;
            workbook::XlsxSheet sheet(formats);
            sheet.writeText(0, 0, QStringLiteral("№"));
            sheet.writeText(2, 3, text);
            QByteArray xml;
            if (measuredFirst) {
                workbook::CellFormats measuredFormats;
                workbook::XlsxSheet measured(measuredFormats);
                measured.measureOnly();
                measured.writeText(0, 0, QStringLiteral("№"));
                measured.writeText(2, 3, text);
                measured.complete();
                QCOMPARE(dimensionOf(measured.headXml()), QByteArray("A1:D3"));
            }
            xml = sheetXml(sheet);
            QCOMPARE(dimensionOf(xml), QByteArray("A1:D3"));
            QCOMPARE(xml.contains("<c r=\"D3\""), kept);
            QCOMPARE(xml.contains(text.toUtf8()), kept);
        }
    }
};

TOLVIK_TEST_CLASS(SheetExtentTest)
#include "test_SheetExtent.moc"
