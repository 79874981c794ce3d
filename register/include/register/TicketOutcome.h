// What the edit-ticket dialog shows and writes back: the outcome of a repair, read from and
// written to one ticket row.
#pragma once

#include "register/TicketCellValues.h"
#include "register/TicketTable.h"

#include <QString>

#include <array>
#include <optional>

namespace tickets {

// The readiness choice of the two radio buttons.
enum class Readiness {
    NotChosen, // neither button on
    Ready, // "Телефон готов"
    Unrepaired, // "Без ремонта"
};

// The edited columns, in the order of the dialog's fields Edit1 to Edit8.
inline constexpr std::array<Column, 8> kOutcomeColumns = {
    colClientName,     colClientPhone, colPhoneModel, colFault,
    colEstimatedPrice, colKit,         colCost,       colCharged,
};

struct TicketOutcome
{
    std::array<QString, kOutcomeColumns.size()> texts;
    bool handedBack = false; // "Телефон выдан"
    // Empty when the status text is none of the known ones: the dialog then keeps the
    // choice it had.
    std::optional<Readiness> readiness;
};

std::optional<Readiness> readinessOfStatus(const QString &status);

TicketOutcome readOutcome(const TicketTable &table, int row);

// Writes every text back; stamps the return date with today when handed back (an earlier
// date is replaced, an unticked box keeps it); sets the status only for a chosen readiness.
void writeOutcome(TicketTable &table, int row, const TicketOutcome &outcome,
                  const QString &todayText);

} // namespace tickets
