// The workbook's sheets as the shop reads them: their names, and the summary sheets after the
// tickets and the receipt lines: the months, the phones still in the shop, the clients and the
// phones that come back.
#pragma once

#include "tools/WorkbookFigures.h"
#include "workbook/XlsxSheet.h"

#include <QDate>
#include <QString>

namespace tools {

QString ticketsSheetName();
QString receiptSheetName();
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
// of the earnings per month beside them, shown on the sheet when there is a month.
void writeMonthsSheet(workbook::XlsxSheet &sheet, const WorkbookFigures &figures);
// The tickets not handed back, with the days each has waited up to today.
void writeWaitingSheet(workbook::XlsxSheet &sheet, const WorkbookFigures &figures,
                       const QDate &today);
// One line per client phone number, or per IMEI, most tickets first.
void writeVisitsSheet(workbook::XlsxSheet &sheet, const WorkbookFigures &figures,
                      WorkbookFigures::VisitKey key);

} // namespace tools
