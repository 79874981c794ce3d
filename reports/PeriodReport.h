// The period report: the tickets handed back on a day, in a month or in a year, and what
// they cost the shop and brought in.
#pragma once

#include "register/TicketTable.h"

#include <QString>

namespace reports {

// What the day and month fields hold when no day or no month is chosen.
inline constexpr char16_t kNoChoice[] = u"--";

// The five value texts of the report, in the order the dialog shows them.
struct PeriodReportTexts
{
    QString count; // handed-back tickets, " шт."
    QString costSum; // what the repairs cost the shop
    QString chargedSum; // what the clients paid
    QString average; // earning per ticket
    QString total; // earning of the period
};

// Sums up the rows 1 to recordCount + 1 whose return date falls in the period given by the
// three field texts, each taken as it stands. Throws platform::ConversionError at the first
// cost or charge of a matching row that is not a whole number; rows that do not match are
// never read.
PeriodReportTexts PeriodReport(const tickets::TicketTable &table, qint32 recordCount,
                               const QString &dayText, const QString &monthText,
                               const QString &yearText);

} // namespace reports
