// The workbook's summary sheets after the tickets: the months, the phones still in the shop,
// the clients and the phones that come back.
#pragma once

#include "tools/WorkbookFigures.h"
#include "tools/XlsxParts.h"
#include "tools/XlsxSheet.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tools {

QString monthsSheetName();
QString waitingSheetName();
QString clientsSheetName();
QString phonesSheetName();

// What the months sheet calls the line of tickets without a date.
QString undatedLineName();

// The names of the cells that added nothing, one after another: as many as a cell holds, then
// how many more there are.
QString unreadableCellsText(const QStringList &names);

// One line a month, the line of undated tickets, the year totals below and a column chart
// of the earnings per month beside them: the chart to draw on the sheet, when there is a month.
std::optional<ColumnChart> writeMonthsSheet(XlsxSheet &sheet, const WorkbookFigures &figures);
// The tickets not handed back, with the days each has waited up to today.
void writeWaitingSheet(XlsxSheet &sheet, const WorkbookFigures &figures, const QDate &today);
// One line per client phone number, or per IMEI, most tickets first.
void writeVisitsSheet(XlsxSheet &sheet, const WorkbookFigures &figures,
                      WorkbookFigures::VisitKey key);

} // namespace tools
