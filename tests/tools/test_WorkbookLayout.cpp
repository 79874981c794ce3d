// The workbook's layout as written into the file: the header row frozen, every column wide
// enough for its longest text, the tickets' extent. Read from the sheet's XML inside the .xlsx
// with unzip(1) or Python's zipfile.
#include "TestMain.h"
#include "TestSupport.h"
#include "register/TicketColumns.h"
#include "tools/RegisterInput.h"
#include "tools/XlsxExport.h"

#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Exports a small workbook, has an external program print one worksheet part to its standard
// output, and checks the layout found in that XML. Both tests follow the same path:
// tools::writeXlsx makes t.xlsx in a working folder, a QProcess unpacks a part, and layoutOf
// reduces the bytes to a SheetLayout to compare. The tests share no state, since each writes its
// own workbook. Each is skipped when the program that it unpacks with is not found.
struct SheetLayout
{
    bool frozenHeader = false;
    // A column that no col element covers has no entry, so value() gives 0 for it and the width
    // checks fail.
    QMap<int, double> widths; // 0-based column -> width in characters
    QStringList captions; // the texts of the first row
    QString dimension; // the extent of the cells, such as "A1:O1"
};

// Walks the elements in document order without regard to nesting and ignores those it does not
// know. Malformed XML ends the loop without a report: the result holds what was read up to there.
// Empty input leaves the defaults, with frozenHeader false.
SheetLayout layoutOf(const QByteArray &sheetXml)
{
    SheetLayout layout;
    bool inFirstRow = false;
    QXmlStreamReader xml(sheetXml);
    while (!xml.atEnd()) {
        // False also means that an end tag was reached, not only the end of the document, so the
        // loop goes on until atEnd().
        if (!xml.readNextStartElement())
            continue;
        const auto attributes = xml.attributes();
        if (xml.name() == u"pane") {
            // Exactly one row must be split off and no column. A missing attribute reads as empty,
            // so the absence of xSplit passes while any written value, even "0", does not.
            layout.frozenHeader = attributes.value(QLatin1String("ySplit")) == u"1"
                && attributes.value(QLatin1String("state")) == u"frozen"
                && attributes.value(QLatin1String("xSplit")).isEmpty();
        } else if (xml.name() == u"dimension") {
            layout.dimension = attributes.value(QLatin1String("ref")).toString();
        } else if (xml.name() == u"row") {
            // Set anew at each row, so the texts of row 2 and later are not taken for captions.
            inFirstRow = attributes.value(QLatin1String("r")) == u"1";
        } else if (xml.name() == u"t" && inFirstRow) {
            layout.captions << xml.readElementText();
        } else if (xml.name() == u"col") {
            const int first = attributes.value(QLatin1String("min")).toInt();
            const int last = attributes.value(QLatin1String("max")).toInt();
            // The file counts columns from 1 and includes both ends: min 2 and max 4 fill the keys
            // 1, 2 and 3 with the same width.
            for (int c = first; c <= last; ++c)
                layout.widths[c - 1] = attributes.value(QLatin1String("width")).toDouble();
        }
    }
    return layout;
}

// Gives empty bytes when unzip reports a failure; layoutOf then yields an unfrozen header, so the
// caller's check fails.
QByteArray sheetXml(const QString &unzip, const QString &xlsx, int sheet)
{
    QProcess process;
    process.start(
        unzip,
        {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)});
    process.waitForFinished();
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

} // namespace

class WorkbookLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void headerFrozenAndColumnsWideEnough()
    {
        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        if (unzip.isEmpty())
            QSKIP("unzip is not installed: the workbook's layout is not read");
        testsupport::WorkingFolder folder;
        tools::RegisterContents contents;
        tickets::RowCells cells;
        cells[tickets::colTicketNo] = QStringLiteral("1");
        // Fifty characters, though 100 bytes in UTF-8: QString::size() counts 50, and the column
        // must be at least that wide.
        cells[tickets::colClientName] = QString(50, QChar(u'Ж'));
        cells[tickets::colIntakeDate] = QStringLiteral("05.03.2009");
        cells[tickets::colStatus] = QStringLiteral("OK");
        contents.tickets.push_back(cells);
        QString error;
        QVERIFY2(tools::writeXlsx(contents, folder.file(QStringLiteral("t.xlsx")),
                                  QDateTime(QDate(2009, 3, 20), QTime(12, 0)), &error),
                 qPrintable(error));

        QProcess process;
        process.start(unzip,
                      {QStringLiteral("-p"), folder.file(QStringLiteral("t.xlsx")),
                       QStringLiteral("xl/worksheets/sheet1.xml")});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
        const SheetLayout layout = layoutOf(process.readAllStandardOutput());
        QVERIFY(layout.frozenHeader);
        // An exact count also catches widths written for columns beyond the register's own.
        QCOMPARE(layout.widths.size(), tickets::kColumnCount);
        for (int c = 0; c < tickets::kColumnCount; ++c) {
            // Where the ticket has no text, the caption alone sets the least width.
            const qsizetype longest
                = qMax(QString::fromUtf16(tickets::kHeaderTexts[c]).size(), cells[c].size());
            QVERIFY2(
                layout.widths.value(c) >= longest,
                qPrintable(QStringLiteral("column %1: %2").arg(c).arg(layout.widths.value(c))));
        }
        // A short column is not made as wide as the widest.
        QVERIFY(layout.widths.value(tickets::colStatus) < 10);

        // The summary sheets, third to sixth: their header rows frozen too, and every column
        // at least as wide as its caption.
        for (int sheet = 3; sheet <= 6; ++sheet) {
            const SheetLayout summary
                = layoutOf(sheetXml(unzip, folder.file(QStringLiteral("t.xlsx")), sheet));
            QVERIFY2(summary.frozenHeader, qPrintable(QString::number(sheet)));
            QVERIFY(summary.captions.size() >= 7);
            for (int c = 0; c < summary.captions.size(); ++c)
                QVERIFY2(
                    summary.widths.value(c) >= summary.captions[c].size(),
                    qPrintable(QStringLiteral("sheet %1, %2").arg(sheet).arg(summary.captions[c])));
        }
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
        // A to O are 15 columns, and the extent ends at row 1 as there is no ticket below the
        // captions.
        QCOMPARE(layoutOf(process.readAllStandardOutput()).dimension, QStringLiteral("A1:O1"));
    }
};

TOLVIK_TEST_CLASS(WorkbookLayoutTest)
#include "test_WorkbookLayout.moc"
