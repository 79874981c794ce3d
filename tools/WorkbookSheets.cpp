// Writing the summary sheets from the figures gathered over the register.
#include "tools/WorkbookSheets.h"

#include "register/TicketColumns.h"
#include "workbook/SpreadsheetRules.h"

#include <algorithm>

namespace tools {

using workbook::ColumnChart;
using workbook::SheetRow;
using workbook::XlsxSheet;

namespace {

using namespace tickets;

// The columns of a month or year line.
enum PeriodColumn : int {
    // The values are sheet column indexes and also positions in the list periodCaptions() returns,
    // so a column added or moved here must be added or moved there too.
    kPeriodColumn = 0,
    kTakenInColumn,
    kHandedBackColumn,
    kCostColumn,
    kChargedColumn,
    kEarningColumn,
    kAverageColumn,
    kUnreadableColumn,
};

const QString kUnreadableCaption = QStringLiteral("Нечитаемые ячейки");

// period heads the first column ("Месяц" or "Год"); the other captions are the same, so the month
// block and the year block of one sheet line up column for column.
QStringList periodCaptions(const QString &period)
{
    return {period,
            QStringLiteral("Принято"),
            QStringLiteral("Выдано"),
            QStringLiteral("Себестоимость"),
            QStringLiteral("Взято с клиентов"),
            QStringLiteral("Заработано"),
            QStringLiteral("Средний заработок"),
            kUnreadableCaption};
}

// Everything of a line but its first cell.
void writePeriodFigures(XlsxSheet &sheet, SheetRow row, const PeriodLine &line)
{
    // Cost, charge and earning come from the tickets handed back in the period, while takenIn
    // counts separately, so the two counts on one line need not match.
    const PeriodFigures &back = line.handedBack;
    sheet.writeWhole(row, kTakenInColumn, line.takenIn);
    sheet.writeWhole(row, kHandedBackColumn, back.count);
    sheet.writeWhole(row, kCostColumn, back.costSum);
    sheet.writeWhole(row, kChargedColumn, back.chargedSum);
    sheet.writeWhole(row, kEarningColumn, back.earning());
    sheet.writeNumber(row, kAverageColumn, back.averageEarning(), sheet.formats().fraction);
    sheet.writeText(row, kUnreadableColumn, unreadableCellsText(line.unreadable));
}

void writeMonth(XlsxSheet &sheet, SheetRow row, const QDate &month)
{
    // A month that a date cell cannot hold is still labelled, as text in the same MM.yyyy shape.
    if (workbook::spreadsheetHoldsDate(month))
        sheet.writeDate(row, kPeriodColumn, month, sheet.formats().month);
    else
        sheet.writeText(row, kPeriodColumn, month.toString(QStringLiteral("MM.yyyy")));
}

// Columns as wide as the chart needs to show a few years of months at a glance.
constexpr double kChartBaseWidth = 480; // the usual chart, in pixels
// At 18 pixels a month the usual 480 hold 26 whole months; the chart widens from the 27th and
// stops at four times the width, 1920 pixels, from the 107th.
constexpr double kPixelsPerMonth = 18;
constexpr double kWidestChart = 4;

ColumnChart earningsChart(SheetRow firstRow, SheetRow lastRow)
{
    ColumnChart chart;
    chart.title = QStringLiteral("Заработано по месяцам");
    chart.firstRow = firstRow;
    chart.lastRow = lastRow;
    chart.categoryColumn = kPeriodColumn;
    chart.valueColumn = kEarningColumn;
    chart.categoryFormat = "MM.YYYY";
    chart.anchorRow = 1;
    // Column 9, which leaves column 8 blank between the table and the chart.
    chart.anchorColumn = kUnreadableColumn + 2;
    // Both rows are inclusive, hence the 1: rows 1 to 12 are 12 months.
    const double months = double(lastRow - firstRow + 1);
    // 12 months give 0.45, raised to 1; 60 give 2.25; 120 give 4.5, cut to 4.
    chart.xScale = std::clamp(months * kPixelsPerMonth / kChartBaseWidth, 1.0, kWidestChart);
    chart.yScale = 1.5;
    return chart;
}

} // namespace

QString ticketsSheetName()
{
    return QStringLiteral("Квитанции");
}

QString receiptSheetName()
{
    return QStringLiteral("Настройка квитанции");
}

QString monthsSheetName()
{
    return QStringLiteral("По месяцам");
}

QString waitingSheetName()
{
    return QStringLiteral("В мастерской");
}

QString clientsSheetName()
{
    return QStringLiteral("Клиенты");
}

QString phonesSheetName()
{
    return QStringLiteral("Телефоны");
}

QString undatedLineName()
{
    return QStringLiteral("без даты");
}

// Joins the names with "; " for one cell and, once the next name would not fit, ends with the
// number of names left out. An empty list gives an empty text.
QString unreadableCellsText(const QStringList &names)
{
    const QString separator = QStringLiteral("; ");
    // Enough for the separator and "… и ещё 65534".
    constexpr qsizetype kCountRoom = 24;
    QString text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString next = (text.isEmpty() ? QString() : separator) + names[i];
        // Every name but the last must leave room for the closing count, since a later one may not
        // fit. The last may use the whole cell; if it is too long, the text before it still has
        // that room left.
        const qsizetype room = workbook::kLongestCellText - (i + 1 < names.size() ? kCountRoom : 0);
        // Name i itself is not yet in the text, so it is counted: with 5 names, stopping at i = 2
        // reports 3.
        if (text.size() + next.size() > room)
            return text + (text.isEmpty() ? QString() : separator)
                + QStringLiteral("… и ещё %1").arg(names.size() - i);
        text += next;
    }
    return text;
}

void writeMonthsSheet(XlsxSheet &sheet, const WorkbookFigures &figures)
{
    sheet.writeHeader(periodCaptions(QStringLiteral("Месяц")));
    SheetRow row = 1;
    for (const MonthLine &line : figures.months()) {
        writeMonth(sheet, row, line.month);
        writePeriodFigures(sheet, row, line.figures);
        ++row;
    }
    // Taken before the undated line is added, so that the chart covers months alone; it is 0 when
    // there are none.
    const SheetRow lastMonthRow = row - 1;
    const PeriodLine &undated = figures.undated();
    if (undated.takenIn > 0 || undated.handedBack.count > 0) {
        sheet.writeText(row, kPeriodColumn, undatedLineName());
        writePeriodFigures(sheet, row, undated);
        ++row;
    }

    const std::vector<YearLine> years = figures.years();
    if (!years.empty()) {
        // With 14 months and an undated line, rows 1 to 15 are filled, 16 stays blank, the year
        // captions go to 17 and the years start at 18.
        ++row; // a blank line between the months and the years
        sheet.writeCaptions(row++, periodCaptions(QStringLiteral("Год")));
        for (const YearLine &line : years) {
            sheet.writeNumber(row, kPeriodColumn, line.year, sheet.formats().whole);
            writePeriodFigures(sheet, row, line.figures);
            ++row;
        }
    }
    // Without months the range would run from row 1 to row 0, so no chart is made.
    if (lastMonthRow >= 1)
        sheet.showChart(earningsChart(1, lastMonthRow));
}

// The export runs this once to measure the sheet and again to write it, so the same figures and
// today must give the same cells both times.
void writeWaitingSheet(XlsxSheet &sheet, const WorkbookFigures &figures, const QDate &today)
{
    // The position here is the sheet column, the value the register column; captions and cells
    // both follow this list, so reordering it moves them together.
    static constexpr int kShown[] = {colTicketNo, colClientName, colClientPhone, colPhoneModel,
                                     colImei,     colFault,      colIntakeDate,  colStatus};
    QStringList captions;
    for (int column : kShown)
        captions << QString::fromUtf16(kHeaderTexts[column]);
    captions << QStringLiteral("Дней ждет");
    sheet.writeHeader(captions);
    // The days go right after the listed columns: 8 of them put it at index 8.
    const int daysColumn = int(std::size(kShown));

    SheetRow row = 1;
    figures.forEachWaiting([&](const WaitingTicket &ticket) {
        for (int i = 0; i < daysColumn; ++i) {
            const int column = kShown[i];
            if (column == colIntakeDate)
                sheet.writeDateText(row, i, ticket.cells[column]);
            else if (column == colTicketNo)
                sheet.writeWholeNumberText(row, i, ticket.cells[column]);
            else
                sheet.writeText(row, i, ticket.cells[column]);
        }
        // A ticket without a known intake date keeps this cell blank rather than showing 0. An
        // intake on 1 March seen on 11 March gives 10; one later than today gives a negative
        // number.
        if (ticket.intake)
            sheet.writeWhole(row, daysColumn, double(ticket.intake->daysTo(today)));
        ++row;
    });
}

// One routine serves both the clients and the phones sheet: key picks the first caption and the
// grouping together, so the two cannot disagree.
void writeVisitsSheet(XlsxSheet &sheet, const WorkbookFigures &figures,
                      WorkbookFigures::VisitKey key)
{
    const QString keyCaption = QString::fromUtf16(
        kHeaderTexts[key == WorkbookFigures::VisitKey::ClientPhone ? colClientPhone : colImei]);
    // The order must match the literal column numbers 0 to 6 used for the cells below.
    sheet.writeHeader({keyCaption, QStringLiteral("Квитанций"), QStringLiteral("Первый прием"),
                       QStringLiteral("Последний прием"), QStringLiteral("Взято с клиентов"),
                       QStringLiteral("ФИО последнего"), kUnreadableCaption});
    SheetRow row = 1;
    figures.forEachVisit(key, [&](const VisitLine &line) {
        sheet.writeText(row, 0, line.key);
        sheet.writeWhole(row, 1, line.tickets);
        // Either date may be absent, and its cell then stays blank while the rest of the line is
        // written.
        if (line.firstIntake)
            sheet.writeDate(row, 2, *line.firstIntake, sheet.formats().date);
        if (line.lastIntake)
            sheet.writeDate(row, 3, *line.lastIntake, sheet.formats().date);
        sheet.writeWhole(row, 4, line.chargedSum);
        sheet.writeText(row, 5, line.lastClient);
        sheet.writeText(row, 6, unreadableCellsText(line.unreadable));
        ++row;
    });
}

} // namespace tools
