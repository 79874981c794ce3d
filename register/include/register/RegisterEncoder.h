// The bytes of the register file that a save writes, made from the ticket table record by
// record, in pieces of any size.
#pragma once

#include "register/ProgramVariables.h"
#include "register/TicketRecord.h"
#include "register/TicketTable.h"

#include <QByteArray>

namespace tickets {

class RegisterEncoder
{
public:
    // The rows from row 1 up to the first one without a ticket number, each with the
    // counter and the header lines of vars.
    RegisterEncoder(const TicketTable &table, const ProgramVariables &vars);

    // Appends the records of up to `records` further rows to out; false once every row
    // was appended before this call.
    bool appendTo(QByteArray &out, int records);

    // The whole register from the first row.
    QByteArray all();

private:
    const TicketTable &m_table;
    char m_recordStart[kRecordSize];
    int m_nextRow = 1;
};

} // namespace tickets
