// The period report's texts: the figures of the tickets handed back on a day, in a month or
// in a year, as the report window shows them.
#pragma once

#include "register/PeriodFigures.h"
#include "register/TicketTable.h"

#include <QString>

namespace reports {

// The five value texts of the report, in the order the dialog shows them.
struct PeriodReportTexts
{
    QString count; // handed-back tickets, " шт."
    QString costSum; // what the repairs cost the shop
    QString chargedSum; // what the clients paid
    QString average; // earning per ticket
    QString total; // earning of the period
};

PeriodReportTexts reportTexts(const tickets::PeriodFigures &figures);

// The texts of the period that the three field texts choose, each taken as it stands, over
// the rows 1 to recordCount + 1. Throws platform::ConversionError at the first cost or charge
// of a matching row that is not a whole number; rows that do not match are never read.
PeriodReportTexts PeriodReport(const tickets::TicketTable &table, qint32 recordCount,
                               const QString &dayText, const QString &monthText,
                               const QString &yearText);

} // namespace reports
