// Reading and writing a ticket's repair outcome.
#include "register/TicketOutcome.h"

namespace tickets {

// Carries a ticket's repair outcome between its table cells and a TicketOutcome. readOutcome
// derives the flags from the return date and the status text, and writeOutcome turns them back
// into cells. A status that matches none of the three constants gives nullopt, not an error.
std::optional<Readiness> readinessOfStatus(const QString &status)
{
    if (status == kStatusNotReady)
        return Readiness::NotChosen;
    if (status == kStatusReady)
        return Readiness::Ready;
    if (status == kStatusUnrepaired)
        return Readiness::Unrepaired;
    return std::nullopt;
}

TicketOutcome readOutcome(const TicketTable &table, int row)
{
    TicketOutcome outcome;
    for (size_t i = 0; i < kOutcomeColumns.size(); ++i)
        outcome.texts[i] = table.cell(kOutcomeColumns[i], row);
    outcome.handedBack = !table.cellView(colReturnDate, row).isEmpty();
    outcome.readiness = readinessOfStatus(table.cell(colStatus, row));
    return outcome;
}

void writeOutcome(TicketTable &table, int row, const TicketOutcome &outcome,
                  const QString &todayText)
{
    for (size_t i = 0; i < kOutcomeColumns.size(); ++i)
        table.setCell(kOutcomeColumns[i], row, outcome.texts[i]);
    // An unset flag keeps the date already in the cell; a set one replaces it with todayText.
    if (outcome.handedBack)
        table.setCell(colReturnDate, row, todayText);
    // A missing readiness counts as NotChosen, which leaves the status cell alone, so an
    // unrecognised status survives being read and written back.
    switch (outcome.readiness.value_or(Readiness::NotChosen)) {
    case Readiness::Ready:
        table.setCell(colStatus, row, kStatusReady);
        break;
    case Readiness::Unrepaired:
        table.setCell(colStatus, row, kStatusUnrepaired);
        break;
    case Readiness::NotChosen:
        break;
    }
}

} // namespace tickets
