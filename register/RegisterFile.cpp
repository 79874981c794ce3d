// Reading and writing the register file, with an atomic, flushed replace on every save.
#include "RegisterFile.h"

#include "RegisterReader.h"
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

// The register that a save replaces: the file itself, or where it points when it is a link.
QString registerTarget(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isSymLink())
        return fileName;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.symLinkTarget() : target;
}

// A save writes its new register under this name, as an unnamed file where the system has
// them, and renames it over the register only once it is complete and on the disk. A program
// killed in between leaves this name (or, without unnamed files, this name with a suffix)
// and never a name that a person could have given a file of theirs.
QString pendingNameOf(const QString &target)
{
    return target + QStringLiteral(".tolvik-new");
}

void removeLeftoversOf(const QString &target)
{
    const QFileInfo pending(pendingNameOf(target));
    QDir folder = pending.absoluteDir();
    const QStringList names
        = folder.entryList({pending.fileName(), pending.fileName() + QStringLiteral(".*")},
                           QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        folder.remove(name);
}

// Puts the complete new register in place of the old one in one step.
bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != 0;
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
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

    const QString target = registerTarget(m_fileName);
    const QString pending = pendingNameOf(target);
    removeLeftoversOf(target);
    QSaveFile file(pending);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The new register keeps the access the old one had.
    if (QFile::exists(target))
        file.setPermissions(QFile::permissions(target));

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
    if (!file.commit()) {
        removeLeftoversOf(target);
        return false;
    }
    if (!replaceFile(pending, target)) {
        QFile::remove(pending);
        return false;
    }
    return syncFolderOf(target);
}

RegisterFile::OpenResult RegisterFile::open(TicketTable &table, ProgramVariables &vars)
{
    removeLeftoversOf(registerTarget(m_fileName));
    QFile file(m_fileName);
    if (!file.exists() && !QFileInfo(m_fileName).isSymLink())
        return OpenResult::Missing;
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        m_savesRefused = true;
        return OpenResult::Failed;
    }

    const qint64 fileSize = file.size();
    qint64 total = 0;
    RecordReader reader(table, vars);
    bool failed = false;
    QByteArray chunk(qsizetype(kRecordsPerChunk) * kRecordSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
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
    file.close();

    if (failed) {
        m_savesRefused = true;
        return OpenResult::Failed;
    }
    m_savesRefused = false;
    return OpenResult::Opened;
}

} // namespace tickets
