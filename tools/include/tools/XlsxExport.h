// The register as an .xlsx workbook. The tickets come first, as they are: texts as text cells
// (phones and IMEIs keep every digit), the intake and hand-back dates as date cells,
// ticket numbers and whole-number prices, costs and charges as number cells; then the receipt
// header lines; then what the shop's owner asks of them: the months with the period report's
// figures, the phones still in the shop, and the clients and phones that come back.
#pragma once

#include "tools/RegisterInput.h"

#include <QDateTime>
#include <QString>

namespace tools {

// Writes the workbook of the register file registerPath to path (replaced only once the
// workbook is complete and synced), reading the register twice, a chunk at a time, so that
// memory holds neither the register nor the workbook. now, in local time, is when the
// workbook is made: the day the phones in the shop have waited up to, and the time of its
// parts. Returns false with a message for the user in *error.
bool exportXlsx(const QString &registerPath, const QString &path, const QDateTime &now,
                QString *error);

// The same from a register already decoded.
bool writeXlsx(const RegisterContents &contents, const QString &path, const QDateTime &now,
               QString *error);

} // namespace tools
