// The workbook's summary sheets opened by LibreOffice and read back cell for cell: the months
// with the report's figures, the undated line, the unreadable cells, the year totals, the
// phones in the shop with the days they waited, and the clients and phones that come back.
#include "LibreOffice.h"
#include "ShopTickets.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"
#include "register/PeriodFigures.h"
#include "tools/CommandLine.h"

#include <QTest>

using namespace toolfixtures;
using libreoffice::Cell;
using libreoffice::Sheet;
using namespace tickets;

namespace {

struct Ticket
{
    const char *number, *phone, *imei, *intake, *returned, *cost, *charged;
    QString client;
};

QStringList fieldsOf(const Ticket &t)
{
    QStringList fields = ticket(QLatin1String(t.number), t.client);
    fields[colClientPhone] = QString::fromUtf8(t.phone);
    fields[colImei] = QString::fromUtf8(t.imei);
    fields[colIntakeDate] = QString::fromUtf8(t.intake);
    fields[colReturnDate] = QString::fromUtf8(t.returned);
    fields[colStatus] = *t.returned ? QStringLiteral("OK") : QStringLiteral("-");
    fields[colCost] = QString::fromUtf8(t.cost);
    fields[colCharged] = QString::fromUtf8(t.charged);
    return fields;
}

// A shop's few tickets: January to March 2009 with a quiet February, a cost that is not a
// number, a hand-back date that is not a date, two phones still in the shop (one since a day
// nobody wrote down), and a client and a phone that came back.
QList<QStringList> fixtureTickets()
{
    const QList<Ticket> tickets = {
        {"10", "0501234567", "351234567890123", "12.01.2009", "20.01.2009", "100", "300",
         QStringLiteral("Иванов И.И.")},
        {"11", "-", "", "14.01.2009", "", "", "", QStringLiteral("Без телефона")},
        {"12", "0671112233", "351234567890123", "02.03.2009", "05.03.2009", "abc", "250",
         QStringLiteral("Петров П.П.")},
        {"13", "0501234567", "", "03.03.2009", "вчера", "10", "40", QStringLiteral("Иванов Иван")},
        {"14", "0990000000", "359999999999999", "не помню", "", "", "", QStringLiteral("Сидоров")},
    };
    QList<QStringList> fields;
    for (const Ticket &t : tickets)
        fields << fieldsOf(t);
    return fields;
}

// Runs the export as the program's command does, on the day given.
bool exportOn(const QString &registerPath, const QString &output, const QDate &today)
{
    QByteArray said;
    const auto keep = [&](QByteArrayView bytes) {
        said += bytes;
        return 0;
    };
    const tools::Console console(keep, keep);
    const int status = tools::runCommand(
        {QStringLiteral("export"), registerPath, QStringLiteral("--output"), output}, console,
        QDateTime(today, QTime(18, 0)));
    if (status != tools::kExitDone)
        qWarning("%s", said.constData());
    return status == tools::kExitDone;
}

QList<Sheet> readBack(const QString &xlsx, const QString &folder)
{
    QString error;
    const std::optional<QList<Sheet>> sheets
        = libreoffice::openSheets(xlsx, QString(), folder, &error);
    if (!sheets) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    return *sheets;
}

const Sheet *sheetNamed(const QList<Sheet> &sheets, const QString &name)
{
    for (const Sheet &sheet : sheets) {
        if (sheet.name == name)
            return &sheet;
    }
    return nullptr;
}

// A row as "type:value" per cell ("string:" cells by their text, "float:" by their value,
// "date:" by their date value), empty cells as "".
QStringList cellsOf(const QList<Cell> &row)
{
    QStringList cells;
    for (const Cell &cell : row) {
        if (cell.type.isEmpty())
            cells << QString();
        else if (cell.type == u"string")
            cells << cell.text;
        else
            cells << cell.type + u':' + cell.value;
    }
    return cells;
}

QString number(double value)
{
    return QStringLiteral("float:") + QString::number(value, 'g', 15);
}

} // namespace

class WorkbookSheetsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (libreoffice::program().isEmpty())
            QSKIP("LibreOffice (soffice) is not installed: the workbook is not opened in a "
                  "spreadsheet");
    }

    void summarySheetsReadBack()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(
            testsupport::writeFile(QStringLiteral("base.dat"), registerOf(fixtureTickets(), 15)));
        QVERIFY(exportOn(folder.file(QStringLiteral("base.dat")),
                         folder.file(QStringLiteral("shop.xlsx")), QDate(2009, 3, 20)));
        const QList<Sheet> sheets
            = readBack(folder.file(QStringLiteral("shop.xlsx")), folder.path());
        QCOMPARE(sheets.size(), 6);
        for (const Sheet &sheet : sheets.mid(2)) {
            QVERIFY2(!sheet.rows.isEmpty(), qPrintable(sheet.name));
            for (const Cell &caption : sheet.rows[0])
                QVERIFY2(caption.bold && caption.type == u"string", qPrintable(sheet.name));
            QVERIFY2(sheet.rows.size() < 2 || !sheet.rows[1].value(0).bold, qPrintable(sheet.name));
        }

        const Sheet *months = sheetNamed(sheets, QStringLiteral("По месяцам"));
        QVERIFY(months);
        const QList<QStringList> expectedMonths = {
            {"Месяц", "Принято", "Выдано", "Себестоимость", "Взято с клиентов", "Заработано",
             "Средний заработок", "Нечитаемые ячейки"},
            {"date:2009-01-01", number(2), number(1), number(100), number(300), number(200),
             number(200)},
            {"date:2009-02-01", number(0), number(0), number(0), number(0), number(0), number(0)},
            {"date:2009-03-01", number(2), number(1), number(0), number(250), number(250),
             number(250), "№ 12: «abc»"},
            {"без даты", number(1), number(1), number(10), number(40), number(30), number(30)},
            {},
            {"Год", "Принято", "Выдано", "Себестоимость", "Взято с клиентов", "Заработано",
             "Средний заработок", "Нечитаемые ячейки"},
            {number(2009), number(4), number(2), number(100), number(550), number(450), number(225),
             "№ 12: «abc»"},
        };
        QCOMPARE(months->rows.size(), expectedMonths.size());
        for (qsizetype r = 0; r < expectedMonths.size(); ++r)
            QCOMPARE(cellsOf(months->rows[r]), expectedMonths[r]);
        // The month is a date cell that shows its month.
        QCOMPARE(months->rows[1][0].text, QStringLiteral("01.2009"));
        // The chart: the months along the bottom, the earnings up, the month rows only.
        QCOMPARE(months->chartRanges,
                 QStringList {"'По месяцам'.A2:'По месяцам'.A4 'По месяцам'.F2:'По месяцам'.F4"});

        const Sheet *waiting = sheetNamed(sheets, QStringLiteral("В мастерской"));
        QVERIFY(waiting);
        QCOMPARE(waiting->rows.size(), 3);
        QCOMPARE(cellsOf(waiting->rows[0]),
                 (QStringList {"№ кв.", "ФИО", "№ тел", "Модель телефона", "IMEI", "Неисправность",
                               "Дата приема", "Гот.", "Дней ждет"}));
        // From 14 January to the day of the export, 20 March.
        QCOMPARE(cellsOf(waiting->rows[1]),
                 (QStringList {number(11), "Без телефона", "-", "Nokia 3310", "", "не вкл.",
                               "date:2009-01-14", "-", number(65)}));
        QCOMPARE(cellsOf(waiting->rows[2]).mid(0, 8),
                 (QStringList {number(14), "Сидоров", "0990000000", "Nokia 3310", "359999999999999",
                               "не вкл.", "не помню", "-"}));
        QCOMPARE(waiting->rows[2].size(), 8); // no days for an intake that is no date

        const Sheet *clients = sheetNamed(sheets, QStringLiteral("Клиенты"));
        QVERIFY(clients);
        QCOMPARE(cellsOf(clients->rows[0]),
                 (QStringList {"№ тел", "Квитанций", "Первый прием", "Последний прием",
                               "Взято с клиентов", "ФИО последнего", "Нечитаемые ячейки"}));
        QCOMPARE(clients->rows.size(), 4);
        QCOMPARE(cellsOf(clients->rows[1]),
                 (QStringList {"0501234567", number(2), "date:2009-01-12", "date:2009-03-03",
                               number(340), "Иванов Иван"}));
        QCOMPARE(cellsOf(clients->rows[2]).first(), QStringLiteral("0671112233"));
        QCOMPARE(cellsOf(clients->rows[3]),
                 (QStringList {"0990000000", number(1), "", "", number(0), "Сидоров"}));

        const Sheet *phones = sheetNamed(sheets, QStringLiteral("Телефоны"));
        QVERIFY(phones);
        QCOMPARE(phones->rows.size(), 3); // the tickets without an IMEI are left out
        QCOMPARE(cellsOf(phones->rows[1]),
                 (QStringList {"351234567890123", number(2), "date:2009-01-12", "date:2009-03-02",
                               number(550), "Петров П.П."}));
        QCOMPARE(cellsOf(phones->rows[2]).first(), QStringLiteral("359999999999999"));
    }

    // The months sheet of a larger shop, as a spreadsheet shows it, against the report
    // window's computation for each month.
    void monthsSheetAgreesWithTheReport()
    {
        testsupport::WorkingFolder folder;
        const QList<QStringList> shop = shoptickets::generatedTickets(1500);
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerOf(shop, 1501)));
        QCOMPARE(runTool({QStringLiteral("export"), QStringLiteral("--output"),
                          QStringLiteral("shop.xlsx")})
                     .exitCode,
                 0);
        const QList<Sheet> sheets
            = readBack(folder.file(QStringLiteral("shop.xlsx")), folder.path());
        const Sheet *months = sheetNamed(sheets, QStringLiteral("По месяцам"));
        QVERIFY(months);

        TicketTable table;
        const int count = shoptickets::fillTable(table, shop);
        int monthRows = 0;
        for (const QList<Cell> &row : months->rows.mid(1)) {
            if (row.isEmpty())
                break;
            QCOMPARE(row[0].type, QStringLiteral("date"));
            const QDate month = QDate::fromString(row[0].value.left(10), Qt::ISODate);
            QVERIFY(month.isValid());
            const PeriodFigures report = periodFigures(
                table, count,
                ReportPeriod(ReportPeriod::Mode::Month, month.toString(QStringLiteral("MM.yyyy"))));
            const QStringList expected
                = {number(report.count), number(report.costSum), number(report.chargedSum),
                   number(report.earning()), number(report.averageEarning())};
            QCOMPARE(cellsOf(row).mid(2), expected);
            ++monthRows;
        }
        // November 2019 to the last month, the three quiet months of 2021 among them.
        QVERIFY(monthRows > 24);
    }
};

TOLVIK_TEST_CLASS(WorkbookSheetsTest)
#include "test_WorkbookSheets.moc"
