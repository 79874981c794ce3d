// Reading and writing the register file, with an atomic, flushed replace on every save.
#include "RegisterFile.h"

#include "TicketRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tickets {
namespace {

constexpr int kRecordsPerChunk = 512;

// The data of the open file must be on the disk before it may replace the old one.
bool syncFile(int fd)
{
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != 0;
#elif defined(Q_OS_DARWIN)
    return ::fsync(fd) == 0;
#else
    return ::fdatasync(fd) == 0;
#endif
}

// After a rename, the folder holds the new name only once the folder itself is synced.
bool syncFolderOf(const QString &fileName)
{
#ifdef Q_OS_WIN
    Q_UNUSED(fileName);
    return true;
#else
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
#endif
}

} // namespace

RegisterFile::RegisterFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

bool RegisterFile::save(const TicketTable &table, const ProgramVariables &vars)
{
    if (m_savesRefused)
        return false;

    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    // Every record carries the same header lines and counter, so they are encoded once: each
    // record starts as a copy of this one and gets only its own cells written into it.
    TicketRecord shared;
    shared.receiptFirm = vars.ReceiptFirm;
    shared.receiptMaster = vars.ReceiptMaster;
    shared.receiptContacts = vars.ReceiptContacts;
    shared.nextTicketNo = vars.NextTicketNo;
    char recordStart[kRecordSize];
    encodeRecord(shared, recordStart);

    QByteArray chunk;
    chunk.reserve(qsizetype(kRecordsPerChunk) * kRecordSize);
    auto flushChunk = [&file, &chunk] {
        const bool written = file.write(chunk) == chunk.size();
        chunk.resize(0);
        return written;
    };

    for (int row = 1; row <= kMaxTickets && !table.cellView(colTicketNo, row).isEmpty(); ++row) {
        const qsizetype at = chunk.size();
        chunk.resize(at + kRecordSize);
        char *record = chunk.data() + at;
        std::memcpy(record, recordStart, kRecordSize);
        for (int c = 0; c < kColumnCount; ++c)
            encodeField(table.cellView(c, row), record + c * kFieldSize);
        if (chunk.size() >= qsizetype(kRecordsPerChunk) * kRecordSize && !flushChunk()) {
            file.cancelWriting();
            return false;
        }
    }
    if (!chunk.isEmpty() && !flushChunk()) {
        file.cancelWriting();
        return false;
    }
    if (!file.flush() || !syncFile(file.handle())) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    return syncFolderOf(m_fileName);
}

RegisterFile::OpenResult RegisterFile::open(TicketTable &table, ProgramVariables &vars)
{
    QFile file(m_fileName);
    if (!file.exists() && !QFileInfo(m_fileName).isSymLink())
        return OpenResult::Missing;
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        m_savesRefused = true;
        return OpenResult::Failed;
    }

    const int firstRow = vars.RecordCount + 1;
    bool anyRecord = false;
    TicketRecord last;
    bool failed = false;
    QByteArray chunk(qsizetype(kRecordsPerChunk) * kRecordSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0) {
            failed = true;
            break;
        }
        const qint64 records = got / kRecordSize;
        for (qint64 i = 0; i < records; ++i) {
            const QByteArrayView bytes(chunk.constData() + i * kRecordSize, kRecordSize);
            if (!recordHasTicketNo(bytes))
                continue;
            if (vars.RecordCount >= kMaxTickets) {
                failed = true;
                break;
            }
            last = decodeRecord(bytes);
            anyRecord = true;
            table.setRowsQuietly(vars.RecordCount + 1, last.cells);
            ++vars.RecordCount;
        }
        // A short read is the end of the file; what is left after the last whole record
        // is not a record.
        if (failed || got < chunk.size())
            break;
    }
    table.announceRowsChanged(firstRow, vars.RecordCount);
    file.close();

    if (failed) {
        m_savesRefused = true;
        return OpenResult::Failed;
    }
    if (anyRecord) {
        vars.ReceiptFirm = last.receiptFirm;
        vars.ReceiptMaster = last.receiptMaster;
        vars.ReceiptContacts = last.receiptContacts;
        vars.NextTicketNo = last.nextTicketNo;
    }
    m_savesRefused = false;
    return OpenResult::Opened;
}

} // namespace tickets
