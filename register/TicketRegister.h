// The ticket table and the program variables together: what every window works on.
#pragma once

#include "ProgramVariables.h"
#include "TicketTable.h"

namespace tickets {

struct TicketRegister
{
    TicketTable table;
    ProgramVariables vars;
};

} // namespace tickets
