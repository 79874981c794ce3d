// Reading register records from bytes in memory: what opening the file makes of its contents.
#pragma once

#include "register/ProgramVariables.h"
#include "register/TicketRecord.h"
#include "register/TicketTable.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tickets {

// Appends the tickets of consecutive pieces of a register file to the table. The counter and
// the header lines are taken from the last record only once the whole file went through.
class RecordReader
{
public:
    RecordReader(TicketTable &table, ProgramVariables &vars);

    // Appends the ticket of each whole record at the start of data below row RecordCount,
    // advancing RecordCount; records without a ticket number are skipped and bytes after the
    // last whole record are left alone. Returns false, having appended what fitted, when a
    // record finds the table full.
    bool append(const std::uint8_t *data, std::size_t size);

    // Announces the appended rows. When the whole file was read, NextTicketNo and the header
    // lines become those of the last record appended, if there was one.
    void finish(bool wholeFileRead);

private:
    TicketTable &m_table;
    ProgramVariables &m_vars;
    int m_firstRow;
    // The last record appended, kept for its counter and header lines.
    std::array<char, kRecordSize> m_last {};
    bool m_haveLast = false;
};

enum class ReadResult {
    Complete, // every record was taken
    TableFull, // a ticket had no row left: the rows read before it stay
};

// Reads a whole register file held in memory, as opening the file does.
ReadResult readRegisterBytes(const std::uint8_t *data, std::size_t size, TicketTable &table,
                             ProgramVariables &vars);

} // namespace tickets
