// Closing the gap a deleted ticket leaves in the table.
#include "register/TicketDeletion.h"

namespace tickets {

using namespace tickets;

bool holdsTicket(const TicketTable &table, int row)
{
    // Row 0 holds the headers, never a ticket.
    return row >= 1 && !table.cellView(colTicketNo, row).isEmpty();
}

void removeTicket(TicketContents &reg, int row)
{
    TicketTable &table = reg.table;
    --reg.vars.RecordCount;
    // The gap closes up to the last ticket after it; the row that held that ticket ends
    // empty. Near the top of a full table that is tens of thousands of rows: they move
    // quietly and the grid is told once.
    int r = row;
    while (holdsTicket(table, r + 1))
        ++r;
    table.shiftRowsUpQuietly(row, r);
    table.announceRowsChanged(row, r);
}

} // namespace tickets
