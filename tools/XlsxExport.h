// The tickets as an .xlsx workbook: texts as text cells (phones and IMEIs keep every digit),
// the intake and hand-back dates as date cells, whole-number prices, costs and charges as
// number cells, and a second sheet with the receipt header lines.
#pragma once

#include "tools/RegisterInput.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tools {

// The sheet names, as the workbook shows them.
QString ticketsSheetName();
QString receiptSheetName();

// A date cell's date when text is a DD.MM.YYYY date a spreadsheet can hold.
std::optional<QDate> spreadsheetDate(QStringView text);
// A number cell's value when text is a whole number that the cell shows as the same text:
// an optional "-", then digits without a leading zero, at most 15 of them.
std::optional<double> spreadsheetWholeNumber(QStringView text);

// Writes the workbook to path (replaced only once the workbook is complete and synced).
// Returns false with a message for the user in *error.
bool writeXlsx(const RegisterContents &contents, const QString &path, QString *error);

} // namespace tools
