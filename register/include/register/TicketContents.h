// The ticket table and the program variables together: what every window works on.
#pragma once

#include "register/ProgramVariables.h"
#include "register/TicketTable.h"

namespace tickets {

struct TicketContents
{
    TicketTable table;
    ProgramVariables vars;
};

} // namespace tickets
