// Appending the records of a register file to the ticket table.
#include "register/RecordReader.h"

#include <cstring>

namespace tickets {

void LastTicketRecord::note(QByteArrayView record)
{
    // Copied once a piece, not once a record: only the last one is ever taken.
    if (record.size() < kRecordSize)
        return;
    std::memcpy(m_bytes.data(), record.data(), kRecordSize);
    m_noted = true;
}

std::optional<RegisterHeader> LastTicketRecord::header() const
{
    if (!m_noted)
        return std::nullopt;
    const QByteArrayView record(m_bytes.data(), kRecordSize);
    return RegisterHeader {decodeReceiptLines(record), decodeNextTicketNo(record)};
}

RecordReader::RecordReader(TicketTable &table, ProgramVariables &vars)
    : m_table(table)
    , m_vars(vars)
    , m_firstRow(vars.RecordCount + 1)
{
}

bool RecordReader::append(const std::uint8_t *data, std::size_t size)
{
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
    if (last)
        m_last.note(QByteArrayView(last, kRecordSize));
    return complete;
}

void RecordReader::finish(bool wholeFileRead)
{
    m_table.announceRowsChanged(m_firstRow, m_vars.RecordCount);
    if (!wholeFileRead)
        return;
    if (const std::optional<RegisterHeader> header = m_last.header()) {
        setReceiptLines(m_vars, header->receiptLines);
        m_vars.NextTicketNo = header->nextTicketNo;
    }
}

bool readRegisterFile(const std::function<qint64(char *, qsizetype)> &read, qint64 fileSize,
                      TicketTable &table, ProgramVariables &vars)
{
    qint64 total = 0;
    RecordReader reader(table, vars);
    bool failed = false;
    QByteArray chunk(qsizetype(kRecordsPerChunk) * kRecordSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = read(chunk.data(), chunk.size());
        if (got < 0) {
            failed = true;
            break;
        }
        total += got;
        if (!reader.append(reinterpret_cast<const std::uint8_t *>(chunk.constData()),
                           std::size_t(got))) {
            failed = true;
            break;
        }
        // A short read is the end of the file; what is left after the last whole record
        // is not a record.
        if (got < chunk.size())
            break;
    }
    // A read error after part of a chunk came in can surface as a short read: only the
    // whole length counts as the end.
    if (total < fileSize)
        failed = true;
    reader.finish(!failed);
    return !failed;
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
