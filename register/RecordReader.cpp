// Appending the records of a register file to the ticket table.
#include "register/RecordReader.h"

#include "platform/Cp1251.h"

#include <QtEndian>

#include <cstring>

namespace tickets {

// Copies register records into the table below the rows already counted, then takes the header
// lines and ticket counter from the last one. The first new row is fixed at construction, so
// append may run many times before one finish announces the whole range. readRegisterBytes does
// both steps for a buffer held whole.
RecordReader::RecordReader(TicketTable &table, ProgramVariables &vars)
    : m_table(table)
    , m_vars(vars)
    , m_firstRow(vars.RecordCount + 1)
{
}

bool RecordReader::append(const std::uint8_t *data, std::size_t size)
{
    // No leftover bytes are carried to the next call, so each piece must start on a record
    // boundary.
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const char *last = nullptr;
    const bool complete = forEachTicketRecord(bytes, [this, &last](QByteArrayView record) {
        if (m_vars.RecordCount < 0 || m_vars.RecordCount >= kMaxTickets)
            return false;
        m_table.setRowFromRecordQuietly(m_vars.RecordCount + 1, record.data());
        ++m_vars.RecordCount;
        last = record.data();
        return true;
    });
    // Only the last record's counter and header lines are ever taken: copied once a piece.
    if (last) {
        std::memcpy(m_last.data(), last, kRecordSize);
        m_haveLast = true;
    }
    return complete;
}

void RecordReader::finish(bool wholeFileRead)
{
    // Rows added before a failure stay in the table, so they are announced even then; the header
    // lines and NextTicketNo change only after a complete read.
    m_table.announceRowsChanged(m_firstRow, m_vars.RecordCount);
    if (!wholeFileRead || !m_haveLast)
        return;
    const QByteArrayView last(m_last.data(), kRecordSize);
    m_vars.ReceiptFirm = platform::fromCp1251(fieldBytes(last, kFirmField));
    m_vars.ReceiptMaster = platform::fromCp1251(fieldBytes(last, kMasterField));
    m_vars.ReceiptContacts = platform::fromCp1251(fieldBytes(last, kContactsField));
    m_vars.NextTicketNo = qFromLittleEndian<qint32>(m_last.data() + kCounterOffset);
}

ReadResult readRegisterBytes(const std::uint8_t *data, std::size_t size, TicketTable &table,
                             ProgramVariables &vars)
{
    RecordReader reader(table, vars);
    const bool complete = reader.append(data, size);
    reader.finish(complete);
    return complete ? ReadResult::Complete : ReadResult::TableFull;
}

} // namespace tickets
