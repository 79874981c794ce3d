// Removing one ticket from the table: the row is emptied and the later tickets move up.
#pragma once

#include "register/TicketContents.h"

namespace tickets {

// A ticket row (row 1 on) holds a ticket exactly when its ticket number is not empty.
bool holdsTicket(const tickets::TicketTable &table, int row);

// Empties row, lowers RecordCount and moves every following ticket up one row with all its
// cells, up to the first row without a ticket number. Leaves every other variable alone; the
// caller checks that row holds a ticket and saves afterwards.
void removeTicket(tickets::TicketContents &reg, int row);

} // namespace tickets
