// What a spreadsheet cell takes as a date or a number: the texts that the sheets write as date
// and number cells rather than as text, since the cell shows them as the same text.
#pragma once

#include <QDate>
#include <QStringView>

#include <optional>

namespace workbook {

// Whether a date cell of the spreadsheet shows date: the years from 1901 on, since the
// spreadsheets count the first months of 1900 differently.
bool spreadsheetHoldsDate(const QDate &date);
// A date cell's date when text is a DD.MM.YYYY date a spreadsheet can hold.
std::optional<QDate> spreadsheetDate(QStringView text);
// A number cell's value when text is a whole number that the cell shows as the same text:
// an optional "-", then digits without a leading zero, at most 15 of them.
std::optional<double> spreadsheetWholeNumber(QStringView text);

} // namespace workbook
