// Closing the gap a deleted ticket leaves in the table.
#include "TicketDeletion.h"

namespace ticketdeletion {

using namespace tickets;

bool holdsTicket(const TicketTable &table, int row)
{
    // Row 0 holds the headers, never a ticket.
    return row >= 1 && !table.cellView(colTicketNo, row).isEmpty();
}

void removeTicket(TicketRegister &reg, int row)
{
    TicketTable &table = reg.table;
    table.clearRow(row);
    --reg.vars.RecordCount;
    // Deleting near the top of a full table moves tens of thousands of rows: move them
    // quietly and tell the grid once.
    int r = row;
    while (holdsTicket(table, r + 1)) {
        table.setRowsQuietly(r, table.rowCells(r + 1));
        table.setRowsQuietly(r + 1, RowCells {});
        ++r;
    }
    table.announceRowsChanged(row, r);
}

} // namespace ticketdeletion
