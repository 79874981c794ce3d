// A workbook sheet's head, which is written before its rows: the extent of its cells, the
// same whether the sheet was kept or only measured first, and the longest text a cell takes;
// and which ticket numbers the sheets write as numbers.
#include "TestMain.h"
#include "TestSupport.h"
#include "register/TicketColumns.h"
#include "tools/XlsxExport.h"
#include "tools/XlsxSheet.h"

#include <QProcess>
#include <QStandardPaths>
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

QByteArray sheetXml(tools::XlsxSheet &sheet)
{
    QByteArray archive;
    tools::ZipWriter zip(
        [&](QByteArrayView bytes) {
            archive.append(bytes.data(), bytes.size());
            return true;
        },
        QDateTime(QDate(2026, 12, 24), QTime(20, 0)));
    if (!sheet.writeTo(zip, "sheet.xml"))
        return {};
    return onlyEntry(archive);
}

// A part of a workbook file, read by Python's zipfile; empty when it cannot be read.
QByteArray partOf(const QString &python, const QString &workbook, const QString &part)
{
    QProcess process;
    process.start(python,
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys, zipfile\n"
                                  "z = zipfile.ZipFile(sys.argv[1])\n"
                                  "sys.stdout.buffer.write(z.read(sys.argv[2]))\n"),
                   workbook, part});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// The XML of the cell named name, such as "A2": from its start to its end.
QByteArray cellXml(const QByteArray &sheet, const QByteArray &name)
{
    const qsizetype start = sheet.indexOf("<c r=\"" + name + '"');
    if (start < 0)
        return {};
    return sheet.mid(start, sheet.indexOf("</c>", start) + 4 - start);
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
void writeMixedCells(tools::XlsxSheet &sheet)
{
    sheet.writeHeader({QStringLiteral("№"), QStringLiteral("Дата"), QStringLiteral("Сумма")});
    for (int row = 1; row <= 3; ++row) {
        sheet.writeText(tools::SheetRow(row), 0, QString(row * 7, QChar(u'ж')));
        sheet.writeDateText(tools::SheetRow(row), 1,
                            row == 2 ? QStringLiteral("31.02.2009") : QStringLiteral("05.03.2009"));
        sheet.writeNumber(tools::SheetRow(row), 2, row * 1234.5, sheet.formats().fraction);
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
        tools::CellFormats formats;
        tools::XlsxSheet sheet(formats);
        for (const CellAt &cell : cells)
            sheet.writeText(tools::SheetRow(cell.row), cell.column, QStringLiteral("x"));
        QCOMPARE(dimensionOf(sheetXml(sheet)), dimension);
    }

    // A sheet too large to keep is measured first and written afterwards: its head and the
    // styles' numbers must be those of the same sheet written once.
    void measuredHeadIsTheWrittenOne()
    {
        tools::CellFormats keptFormats;
        tools::XlsxSheet kept(keptFormats);
        writeMixedCells(kept);
        const QByteArray xml = sheetXml(kept);

        tools::CellFormats measuredFormats;
        tools::XlsxSheet measured(measuredFormats);
        measured.measureOnly();
        writeMixedCells(measured);
        measured.complete();
        const QByteArray head = measured.headXml();
        QVERIFY(head.endsWith("<sheetData>"));
        QVERIFY2(xml.startsWith(head), head.constData());
        QCOMPARE(measuredFormats.stylesXml(), keptFormats.stylesXml());
    }

    // The tickets' sheet of an empty register still spans the captions' row.
    void emptyRegisterSpansTheCaptions()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed: the workbook is not read back");
        testsupport::WorkingFolder folder;
        QString error;
        QVERIFY2(tools::writeXlsx(tools::RegisterContents(), folder.file(QStringLiteral("t.xlsx")),
                                  QDateTime(QDate(2026, 12, 24), QTime(20, 0)), &error),
                 qPrintable(error));
        QProcess process;
        process.start(python,
                      {QStringLiteral("-c"),
                       QStringLiteral("import sys, zipfile\n"
                                      "z = zipfile.ZipFile(sys.argv[1])\n"
                                      "sys.stdout.buffer.write(z.read(sys.argv[2]))\n"),
                       folder.file(QStringLiteral("t.xlsx")),
                       QStringLiteral("xl/worksheets/sheet1.xml")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(dimensionOf(process.readAllStandardOutput()), QByteArray("A1:O1"));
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
            tools::CellFormats formats;
            tools::XlsxSheet sheet(formats);
            sheet.writeText(0, 0, QStringLiteral("№"));
            sheet.writeText(2, 3, text);
            QByteArray xml;
            if (measuredFirst) {
                tools::CellFormats measuredFormats;
                tools::XlsxSheet measured(measuredFormats);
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
