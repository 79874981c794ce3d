// Reading register records from bytes in memory: what opening the file makes of its contents.
#pragma once

#include "register/ProgramVariables.h"
#include "register/TicketRecord.h"
#include "register/TicketTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace tickets {

// What a register holds beside its tickets. Every save writes the same counter and receipt
// lines into each record, so a register holds those of its last ticket record.
struct RegisterHeader
{
    ReceiptLines receiptLines;
    qint32 nextTicketNo = 1;
};

// Tracks the last ticket record of a register read in pieces, for its header.
class LastTicketRecord
{
public:
    // The last ticket record of the piece read so far (none when the view is empty); the
    // piece may go once this returns.
    void note(QByteArrayView record);
    // The header of the last record noted; nothing when no piece held a ticket.
    std::optional<RegisterHeader> header() const;

private:
    std::array<char, kRecordSize> m_bytes {};
    bool m_noted = false;
};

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
    LastTicketRecord m_last;
};

// Reads a whole register file into the table a chunk at a time through read(into, size), which
// returns the bytes it read (0 at the end) or -1 on an error. False when a read failed, the
// table filled up, or the reads ended before fileSize bytes: the counter and the header lines
// are then left as they were.
bool readRegisterFile(const std::function<qint64(char *, qsizetype)> &read, qint64 fileSize,
                      TicketTable &table, ProgramVariables &vars);

enum class ReadResult {
    Complete, // every record was taken
    TableFull, // a ticket had no row left: the rows read before it stay
};

// Reads a whole register file held in memory, as opening the file does.
ReadResult readRegisterBytes(const std::uint8_t *data, std::size_t size, TicketTable &table,
                             ProgramVariables &vars);

} // namespace tickets
