// Encoding the ticket rows as register records.
#include "register/RegisterEncoder.h"

#include <cstring>

namespace tickets {
namespace {

constexpr int kCellFieldsSize = kColumnCount * kFieldSize;

} // namespace

RegisterEncoder::RegisterEncoder(const TicketTable &table, const ProgramVariables &vars)
    : m_table(table)
{
    // Every record carries the same header lines and counter, so they are encoded once: each
    // record gets its own cells and a copy of what follows them here.
    TicketRecord shared;
    shared.receiptFirm = vars.ReceiptFirm;
    shared.receiptMaster = vars.ReceiptMaster;
    shared.receiptContacts = vars.ReceiptContacts;
    shared.nextTicketNo = vars.NextTicketNo;
    encodeRecord(shared, m_recordStart);
}

bool RegisterEncoder::appendTo(QByteArray &out, int records)
{
    const int firstRow = m_nextRow;
    for (; m_nextRow - firstRow < records && m_nextRow <= kMaxTickets
         && !m_table.cellIsEmpty(colTicketNo, m_nextRow);
         ++m_nextRow) {
        const qsizetype at = out.size();
        out.resize(at + kRecordSize);
        char *record = out.data() + at;
        m_table.writeRecordFields(m_nextRow, record);
        std::memcpy(record + kCellFieldsSize, m_recordStart + kCellFieldsSize,
                    kRecordSize - kCellFieldsSize);
    }
    return m_nextRow > firstRow;
}

QByteArray RegisterEncoder::all()
{
    m_nextRow = 1;
    int rows = 0;
    while (rows < kMaxTickets && !m_table.cellIsEmpty(colTicketNo, rows + 1))
        ++rows;
    QByteArray bytes;
    bytes.reserve(qsizetype(rows) * kRecordSize);
    appendTo(bytes, rows);
    return bytes;
}

} // namespace tickets
