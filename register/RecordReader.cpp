// Appending the records of a register file to the ticket table.
#include "register/RecordReader.h"

namespace tickets {

RecordReader::RecordReader(TicketTable &table, ProgramVariables &vars)
    : m_table(table)
    , m_vars(vars)
    , m_firstRow(vars.RecordCount + 1)
{
}

bool RecordReader::append(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    return forEachTicketRecord(bytes, [this](QByteArrayView record) {
        if (m_vars.RecordCount < 0 || m_vars.RecordCount >= kMaxTickets)
            return false;
        m_last = decodeRecord(record);
        m_table.setRowCellsQuietly(m_vars.RecordCount + 1, m_last->cells);
        ++m_vars.RecordCount;
        return true;
    });
}

void RecordReader::finish(bool wholeFileRead)
{
    m_table.announceRowsChanged(m_firstRow, m_vars.RecordCount);
    if (!wholeFileRead || !m_last)
        return;
    m_vars.ReceiptFirm = m_last->receiptFirm;
    m_vars.ReceiptMaster = m_last->receiptMaster;
    m_vars.ReceiptContacts = m_last->receiptContacts;
    m_vars.NextTicketNo = m_last->nextTicketNo;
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
