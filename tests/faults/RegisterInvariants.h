// What must hold after reading any bytes at all as a register file: checked by the fuzzer on
// every input it makes and by the ordinary tests on every input of the corpus.
#pragma once

#include "register/RecordReader.h"
#include "register/TicketContents.h"
#include "register/TicketRecord.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace faults {

// Reads the bytes into a new register and returns what is wrong with the result, or the
// empty text when nothing is.
inline QString brokenRegisterInvariant(const std::uint8_t *data, std::size_t size)
{
    tickets::TicketContents reg;
    const tickets::ReadResult result = tickets::readRegisterBytes(data, size, reg.table, reg.vars);
    const std::size_t records = size / tickets::kRecordSize;
    if (result != tickets::ReadResult::Complete && records <= std::size_t(tickets::kMaxTickets))
        return QStringLiteral("a register that fits the table was refused");
    if (reg.vars.RecordCount < 0 || std::size_t(reg.vars.RecordCount) > records
        || reg.vars.RecordCount > tickets::kMaxTickets)
        return QStringLiteral("%1 tickets from %2 records").arg(reg.vars.RecordCount).arg(records);
    if (!reg.table.cellView(tickets::colTicketNo, reg.vars.RecordCount + 1).isEmpty())
        return QStringLiteral("a ticket past RecordCount");
    for (const QString *line :
         {&reg.vars.ReceiptFirm, &reg.vars.ReceiptMaster, &reg.vars.ReceiptContacts}) {
        if (line->size() > tickets::kMaxFieldText)
            return QStringLiteral("a header line longer than a field");
    }
    // What was read is what a save writes back, and reads the same once more.
    tickets::TicketRecord record;
    char bytes[tickets::kRecordSize];
    for (int row = 1; row <= reg.vars.RecordCount; ++row) {
        record.cells = reg.table.rowCells(row);
        if (record.cells[tickets::colTicketNo].isEmpty())
            return QStringLiteral("row %1 has no ticket number").arg(row);
        for (const QString &cell : record.cells) {
            if (cell.size() > tickets::kMaxFieldText)
                return QStringLiteral("row %1 holds a cell longer than a field").arg(row);
        }
        tickets::encodeRecord(record, bytes);
        if (tickets::decodeRecord(QByteArrayView(bytes, tickets::kRecordSize)).cells
            != record.cells)
            return QStringLiteral("row %1 does not read back as written").arg(row);
    }
    return {};
}

} // namespace faults
