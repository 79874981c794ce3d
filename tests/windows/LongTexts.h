// A register of 30 tickets with long Russian texts, as a shop's register looks after a while.
#pragma once

#include "register/ProgramVariables.h"
#include "register/TicketTable.h"

#include <QList>

namespace windowtests {

inline constexpr int kLongTextTickets = 30;

QList<tickets::RowCells> longTextTickets();

// NextTicketNo and the receipt header lines, long enough to overflow their fields.
tickets::ProgramVariables longTextVariables();

} // namespace windowtests
