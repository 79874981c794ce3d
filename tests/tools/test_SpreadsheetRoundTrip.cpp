// The exported CSV and workbook opened by LibreOffice and read back cell for cell: texts
// whole, phones and IMEIs with every digit, dates as dates, whole numbers as numbers.
#include "LibreOffice.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"
#include "platform/Cp1251.h"
#include "register/TicketColumns.h"
#include "tools/WorkbookSheets.h"
#include "tools/XlsxExport.h"

#include <QTest>

using namespace toolfixtures;
using libreoffice::Cell;
using libreoffice::Sheet;

namespace {

// The import options for the export: ';' (59), '"' (34), UTF-8 (76), from line 1, and every
// one of the 15 columns read as text (format 2), so that the cells are the CSV's texts.
QString csvFilter()
{
    QStringList columns;
    // The filter counts columns from 1, while the rest of the test indexes them from 0. The pairs
    // join into "1/2/2/2/3/2" and so on up to "15/2". A column without a pair would have its type
    // guessed, and a phone such as 0501234567 would lose its leading zero.
    for (int c = 1; c <= tickets::kColumnCount; ++c)
        columns << QStringLiteral("%1/2").arg(c);
    return QStringLiteral("CSV:59,34,76,1,") + columns.join(u'/');
}

// The order of the tickets matters: the formula ticket must stay last, because formulasReadBack(),
// csvCellOf() and csvFormulasStayText() find it by that place, and the workbook test addresses the
// first three as rows 1 to 3.
QList<QStringList> fixtureTickets()
{
    // Well-formed values, which the workbook must turn into dates and numbers where the column
    // calls for it; the two spaces inside the name must survive as they are.
    QStringList plain = ticket(QStringLiteral("1"), QStringLiteral("Иванов  Иван Иванович"));
    plain[2] = QStringLiteral("0501234567");
    plain[4] = QStringLiteral("351234567890123");
    plain[7] = QStringLiteral("05.03.2009");
    plain[9] = QStringLiteral("17.03.2009");
    plain[12] = QStringLiteral("150");
    plain[13] = QStringLiteral("300");
    plain[14] = QStringLiteral("+");

    // Values that only resemble dates and numbers, or that strain CSV quoting: quotes with a
    // semicolon, a line break inside a cell, leading zeros, 31 February, and an amount with a
    // unit. Of these only -20 becomes a number in the workbook.
    QStringList odd = ticket(QStringLiteral("2"), QStringLiteral("ООО \"Связь\"; филиал"));
    odd[2] = QStringLiteral("+380 (50) 123-45-67");
    odd[4] = QStringLiteral("004401234567890");
    odd[6] = QStringLiteral("не вкл.\nпосле воды");
    odd[8] = QStringLiteral("0150");
    odd[9] = QStringLiteral("31.02.2009");
    odd[12] = QStringLiteral("-20");
    odd[13] = QStringLiteral("300 грн");

    QStringList empty = ticket(QStringLiteral("3"), QString(50, QChar(u'Щ')));
    for (int c : {2, 3, 4, 5, 6, 8, 11})
        empty[c] = QString();
    // A date without padded zeros: the workbook is expected to keep it as the text 5.3.2009 and
    // not to read it as 05.03.2009.
    empty[7] = QStringLiteral("5.3.2009");

    // Texts starting with =, +, - or @, which a spreadsheet may take for formulas. The phone in
    // column 2 and the lone "-" in column 14 start with such signs too, but are expected back
    // without an apostrophe.
    QStringList formulas = ticket(QStringLiteral("4"), QStringLiteral("=1+1"));
    formulas[2] = QStringLiteral("+7 912 345-67-89");
    formulas[3] = QStringLiteral("-2+3");
    formulas[4] = QStringLiteral("@SUM(A1)");
    formulas[6] = QStringLiteral("=HYPERLINK(\"http://example.com/?\"&B2;\"Жми\")");
    formulas[13] = QStringLiteral("+1+1");
    formulas[14] = QStringLiteral("-");
    return {plain, odd, empty, formulas};
}

// The cells of the formula ticket as a spreadsheet shows them from the CSV: texts with the
// apostrophe that keeps them from being computed.
QStringList formulasReadBack()
{
    QStringList cells = fixtureTickets().last();
    // These columns must match the formula texts set in fixtureTickets(): "=1+1" in column 1 is
    // expected as "'=1+1", while columns 2 and 14 are left unchanged.
    for (int c : {1, 3, 4, 6, 13})
        cells[c].prepend(u'\'');
    return cells;
}

// What the CSV of ticket r reads back as, cell for cell.
QString csvCellOf(const QList<QStringList> &tickets, qsizetype r, int column)
{
    // Only the last ticket gets apostrophes; in the others even "-20" and "+380 (50) 123-45-67"
    // must come back exactly as written.
    return r == tickets.size() - 1 ? formulasReadBack()[column] : tickets[r][column];
}

} // namespace

class SpreadsheetRoundTripTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, so the tests below can rely on
        // LibreOffice being there.
        if (libreoffice::program().isEmpty())
            QSKIP("LibreOffice (soffice) is not installed: the exported tables are not opened "
                  "in a spreadsheet");
    }

    void csvReadsBackCellForCell()
    {
        testsupport::WorkingFolder folder;
        const QList<QStringList> tickets = fixtureTickets();
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerOf(tickets, 4)));
        QCOMPARE(runTool({QStringLiteral("export"), QStringLiteral("--output"),
                          QStringLiteral("tickets.csv")})
                     .exitCode,
                 0);
        QString error;
        const std::optional<QList<Sheet>> opened = libreoffice::openSheets(
            folder.file(QStringLiteral("tickets.csv")), csvFilter(), folder.path(), &error);
        QVERIFY2(opened, qPrintable(error));
        const QList<Sheet> &sheets = *opened;
        QCOMPARE(sheets.size(), 1);
        const auto &rows = sheets.first().rows;
        QCOMPARE(rows.size(), tickets.size() + 1);
        for (int c = 0; c < tickets::kColumnCount; ++c)
            QCOMPARE(rows[0].value(c).text, QString::fromUtf16(tickets::kHeaderTexts[c]));
        for (qsizetype r = 0; r < tickets.size(); ++r) {
            for (int c = 0; c < tickets::kColumnCount; ++c) {
                const Cell cell = rows[r + 1].value(c);
                QCOMPARE(cell.text, csvCellOf(tickets, r, c));
                QCOMPARE(cell.type, cell.text.isEmpty() ? QString() : QStringLiteral("string"));
            }
        }
    }

    // Opened as a spreadsheet opens a CSV by default, guessing each cell's type: nothing of
    // the formula ticket is computed, and its phone and marks read as they were written.
    void csvFormulasStayText()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(
            testsupport::writeFile(QStringLiteral("base.dat"), registerOf(fixtureTickets(), 5)));
        QCOMPARE(runTool({QStringLiteral("export"), QStringLiteral("--output"),
                          QStringLiteral("tickets.csv")})
                     .exitCode,
                 0);
        QString error;
        const std::optional<QList<Sheet>> opened
            = libreoffice::openSheets(folder.file(QStringLiteral("tickets.csv")),
                                      QStringLiteral("CSV:59,34,76,1"), folder.path(), &error);
        QVERIFY2(opened, qPrintable(error));
        const QList<Sheet> &sheets = *opened;
        const QList<Cell> row = sheets.first().rows.last();
        QCOMPARE(row.value(1).text, QStringLiteral("'=1+1"));
        const QStringList expected = formulasReadBack();
        for (int c : {1, 2, 3, 4, 6, 13, 14}) {
            QCOMPARE(row.value(c).text, expected[c]);
            QCOMPARE(row.value(c).type, QStringLiteral("string"));
        }
    }

    void workbookReadsBackWithItsTypes()
    {
        testsupport::WorkingFolder folder;
        const QList<QStringList> tickets = fixtureTickets();
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerOf(tickets, 4)));
        const ToolRun run = runTool(
            {QStringLiteral("export"), QStringLiteral("--output"), QStringLiteral("tickets.xlsx")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.isEmpty());
        QString error;
        const std::optional<QList<Sheet>> opened = libreoffice::openSheets(
            folder.file(QStringLiteral("tickets.xlsx")), QString(), folder.path(), &error);
        QVERIFY2(opened, qPrintable(error));
        const QList<Sheet> &sheets = *opened;
        QStringList names;
        for (const Sheet &sheet : sheets)
            names << sheet.name;
        // Today's two sheets first, then the summaries.
        QCOMPARE(names,
                 (QStringList {tools::ticketsSheetName(), tools::receiptSheetName(),
                               QStringLiteral("По месяцам"), QStringLiteral("В мастерской"),
                               QStringLiteral("Клиенты"), QStringLiteral("Телефоны")}));

        const auto &rows = sheets[0].rows;
        QCOMPARE(rows.size(), tickets.size() + 1);
        for (int c = 0; c < tickets::kColumnCount; ++c) {
            QCOMPARE(rows[0].value(c).text, QString::fromUtf16(tickets::kHeaderTexts[c]));
            QVERIFY(rows[0].value(c).bold);
        }
        QVERIFY(!rows[1].value(0).bold);

        // Each cell: its type, its value and what it shows.
        struct Expected
        {
            int row, column;
            const char *type, *value;
            QString text;
        };
        const QList<Expected> expected = {
            {1, 2, "string", "", QStringLiteral("0501234567")},
            {1, 4, "string", "", QStringLiteral("351234567890123")},
            {1, 7, "date", "2009-03-05", QStringLiteral("05.03.2009")},
            {1, 9, "date", "2009-03-17", QStringLiteral("17.03.2009")},
            {1, 12, "float", "150", QStringLiteral("150")},
            {1, 13, "float", "300", QStringLiteral("300")},
            {1, 1, "string", "", QStringLiteral("Иванов  Иван Иванович")},
            {2, 1, "string", "", QStringLiteral("ООО \"Связь\"; филиал")},
            {2, 4, "string", "", QStringLiteral("004401234567890")},
            {2, 6, "string", "", QStringLiteral("не вкл.\nпосле воды")},
            {2, 8, "string", "", QStringLiteral("0150")},
            {2, 9, "string", "", QStringLiteral("31.02.2009")},
            {2, 12, "float", "-20", QStringLiteral("-20")},
            {2, 13, "string", "", QStringLiteral("300 грн")},
            {3, 1, "string", "", QString(50, QChar(u'Щ'))},
            {3, 2, "", "", QString()},
            {3, 7, "string", "", QStringLiteral("5.3.2009")},
            // Ticket numbers are numbers, so that the sheet sorts by them.
            {3, 0, "float", "3", QStringLiteral("3")},
            {1, 0, "float", "1", QStringLiteral("1")},
        };
        for (const Expected &e : expected) {
            const Cell cell = rows[e.row].value(e.column);
            const QByteArray where = QByteArray::number(e.row) + ',' + QByteArray::number(e.column);
            QVERIFY2(cell.type == QLatin1String(e.type), where + ' ' + cell.type.toUtf8());
            if (*e.value)
                QVERIFY2(cell.value == QLatin1String(e.value), where + ' ' + cell.value.toUtf8());
            QVERIFY2(cell.text == e.text, where + ' ' + cell.text.toUtf8());
        }

        const auto &receipt = sheets[1].rows;
        QCOMPARE(receipt.size(), 3);
        QCOMPARE(receipt[0].value(0).text, QStringLiteral("Название и адрес Вашей фирмы"));
        QCOMPARE(receipt[0].value(1).text, QStringLiteral("Сервис «Мобайл»"));
        QCOMPARE(receipt[1].value(0).text, QStringLiteral("Ф.И.О. мастера"));
        QCOMPARE(receipt[1].value(1).text, QStringLiteral("Петров П.П."));
        QCOMPARE(receipt[2].value(0).text, QStringLiteral("Контактная информация мастера"));
        QCOMPARE(receipt[2].value(1).text, QStringLiteral("050 111-22-33"));
    }

    // A formula behind any byte of the code page, and behind any two control characters,
    // which a spreadsheet may drop before it reads the cell: opened as a spreadsheet opens a
    // CSV by default, no cell is computed. Only LibreOffice is here: what Excel drops before
    // a formula is not seen by this test.
    void csvFormulaBehindAnyPrefixStaysText()
    {
        QList<QByteArray> prefixes;
        for (int b = 0; b < 256; ++b)
            prefixes << QByteArray(1, char(b));
        for (int first = 0; first < 0x20; ++first) {
            for (int second = 0; second < 0x20; ++second)
                prefixes << QByteArray(1, char(first)) + char(second);
        }
        // The formulas and what each would show once computed.
        const QStringList formulas = {QStringLiteral("=7*6"), QStringLiteral("+7*6"),
                                      QStringLiteral("-7*6"), QStringLiteral("@SUM(7;6)"),
                                      QStringLiteral("=HYPERLINK(\"http://example.com\";\"Жми\")")};
        const QStringList results = {QStringLiteral("42"), QStringLiteral("-42"),
                                     QStringLiteral("13"), QStringLiteral("Жми")};
        QList<QStringList> tickets;
        for (const QByteArray &prefix : prefixes) {
            QStringList cells = ticket(QString::number(tickets.size() + 1));
            for (qsizetype f = 0; f < formulas.size(); ++f)
                cells[1 + f] = platform::fromCp1251(prefix) + formulas[f];
            tickets << cells;
        }
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"),
                                       registerOf(tickets, qint32(tickets.size() + 1))));
        QCOMPARE(runTool({QStringLiteral("export"), QStringLiteral("--output"),
                          QStringLiteral("tickets.csv")})
                     .exitCode,
                 0);
        QString error;
        const std::optional<QList<Sheet>> opened
            = libreoffice::openSheets(folder.file(QStringLiteral("tickets.csv")),
                                      QStringLiteral("CSV:59,34,76,1"), folder.path(), &error);
        QVERIFY2(opened, qPrintable(error));
        const QList<Sheet> &sheets = *opened;
        const auto &rows = sheets.first().rows;
        // Every ticket read back by its number: a line break in a prefix stays in its cell.
        QCOMPARE(rows.size(), tickets.size() + 1);
        for (qsizetype r = 0; r < tickets.size(); ++r) {
            QCOMPARE(rows[r + 1].value(0).text, tickets[r][0]);
            for (qsizetype f = 0; f < formulas.size(); ++f) {
                const Cell cell = rows[r + 1].value(int(1 + f));
                const QByteArray where = "prefix " + prefixes[r].toHex() + ", "
                    + formulas[f].toUtf8() + ": " + cell.type.toUtf8() + " " + cell.text.toUtf8();
                QVERIFY2(cell.type == u"string", where);
                QVERIFY2(!results.contains(cell.text), where);
                QVERIFY2(cell.text.endsWith(formulas[f]), where);
            }
        }
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included here, after
// the class.
TOLVIK_TEST_CLASS(SpreadsheetRoundTripTest)
#include "test_SpreadsheetRoundTrip.moc"
