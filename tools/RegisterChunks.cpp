// Reading a register file record by record, a chunk of records at a time.
#include "tools/RegisterChunks.h"

#include "register/TicketRecord.h"
#include "tools/RegisterInput.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tools {
ChunkedRead forEachTicketRecordIn(const QString &path,
                                  const std::function<void(QByteArrayView)> &take)
{
    ChunkedRead result;
    FileBytes file;
    const int fd = openToRead(path, file);
    if (fd < 0) {
        result.message = file.message;
        return result;
    }
    QByteArray chunk(qsizetype(tickets::kRecordsPerChunk) * tickets::kRecordSize,
                     Qt::Uninitialized);
    qsizetype filled = 0; // bytes of a record cut by the previous read come first
    qint64 total = 0;
    for (;;) {
        const ssize_t got = readSome(fd, chunk.data() + filled, chunk.size() - filled);
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            result.message = readFailure(path, error);
            return result;
        }
        filled += got;
        total += got;
        // A file that grows while it is read is not read past what a register can hold.
        if (total > tickets::kLargestRegister) {
            ::close(fd);
            result.message = tooLongMessage(path, tickets::kLargestRegister);
            return result;
        }
        const qsizetype whole = filled - filled % tickets::kRecordSize;
        const QByteArrayView records(chunk.constData(), whole);
        QByteArrayView last;
        tickets::forEachTicketRecord(records, [&](QByteArrayView record) {
            take(record);
            last = record;
            return true;
        });
        result.lastTicketRecord.note(last);
        std::memmove(chunk.data(), chunk.constData() + whole, size_t(filled - whole));
        filled -= whole;
        if (got == 0)
            break;
    }
    ::close(fd);
    result.read = true;
    return result;
}

} // namespace tools
