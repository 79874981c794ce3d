// Reading a register file record by record, a chunk of records at a time.
#include "tools/RegisterChunks.h"

#include "register/TicketRecord.h"
#include "tools/RegisterInput.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace tools {

RegisterRecords::RegisterRecords(const QString &path)
    : m_path(path)
{
    FileBytes file;
    // A failed open is not reported here: its message is kept, and each forEach() returns it.
    m_fd = openToRead(path, file);
    if (m_fd < 0)
        m_openFailure = file.message;
}

RegisterRecords::~RegisterRecords()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ChunkedRead forEachTicketRecordIn(const QString &path,
                                  const std::function<void(QByteArrayView)> &take)
{
    // The temporary lives until forEach() returns, so the file stays open for the whole read and
    // is closed straight after.
    return RegisterRecords(path).forEach(take);
}

ChunkedRead RegisterRecords::forEach(const std::function<void(QByteArrayView)> &take,
                                     bool checksum) const
{
    ChunkedRead result;
    if (m_fd < 0) {
        result.message = m_openFailure;
        return result;
    }
    const int fd = m_fd;
    const QString &path = m_path;
    // Each call starts from the beginning, so one object can be read several times through the
    // same descriptor.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        result.message = readFailure(path, errno);
        return result;
    }
    result.crc = quint32(crc32(0, nullptr, 0));
    QByteArray chunk(qsizetype(kRecordsPerRead) * tickets::kRecordSize, Qt::Uninitialized);
    qsizetype filled = 0; // bytes of a record cut by the previous read come first
    qint64 total = 0;
    for (;;) {
        // Less than one record is ever carried over, so there is always room left in the chunk and
        // a result of 0 means the end of the file.
        const ssize_t got = readSome(fd, chunk.data() + filled, chunk.size() - filled);
        if (got < 0) {
            const int error = errno;
            result.message = readFailure(path, error);
            return result;
        }
        filled += got;
        total += got;
        // A file that grows while it is read is not read past what a register can hold.
        if (total > tickets::kLargestRegister) {
            result.message = tooLongMessage(path, tickets::kLargestRegister);
            return result;
        }
        // With two and a half records in the chunk, whole covers two, and the half is moved to the
        // front for the next read to complete.
        const qsizetype whole = filled - filled % tickets::kRecordSize;
        const QByteArrayView records(chunk.constData(), whole);
        QByteArrayView last;
        tickets::forEachTicketRecord(records, [&](QByteArrayView record) {
            take(record);
            last = record;
            return true;
        });
        // This has to come before the memmove, because last points into chunk.
        result.lastTicketRecord.note(last);
        // The checksum runs on from chunk to chunk over all whole records, those without a ticket
        // number included, but not over a partial record at the end.
        if (checksum)
            result.crc
                = quint32(crc32_z(result.crc, reinterpret_cast<const Bytef *>(records.data()),
                                  z_size_t(records.size())));
        result.recordBytes += records.size();
        std::memmove(chunk.data(), chunk.constData() + whole, size_t(filled - whole));
        filled -= whole;
        if (got == 0)
            break;
    }
    // Reached only at the end of the file. After an earlier return take() may already have been
    // given records from the chunks before the failure.
    result.read = true;
    return result;
}

} // namespace tools
