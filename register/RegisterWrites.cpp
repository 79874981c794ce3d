// Replacing the register by rename with everything about the file kept, and rewriting it in
// place where that cannot be done.
#include "register/RegisterWrites.h"

#include "platform/FileCallsPosix.h"

#include "register/FileDescriptor.h"
#include "register/PendingFile.h"
#include "register/TicketRecord.h"

#include <QList>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tickets {
namespace {

bool writeFromStart(int file, const QByteArray &bytes)
{
    return ::lseek(file, 0, SEEK_SET) == 0 && writeAll(file, bytes.constData(), bytes.size());
}

bool readAll(int file, char *data, qsizetype size)
{
    off_t offset = 0;
    while (size > 0) {
        const ssize_t got = ::pread(file, data, size_t(size), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= got;
        offset += got;
    }
    return true;
}

bool syncData(int file)
{
#if defined(__APPLE__)
    return platform::files::fsync(file) == 0;
#else
    return platform::files::fdatasync(file) == 0;
#endif
}

// Errors that say the folder will not take a new file, or that no file can be renamed over
// the register's name (it is a mount point), where the old file can still be written in
// place.
bool folderRefusesNewFiles(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == EBUSY;
}

} // namespace

QByteArray pendingName(const QByteArray &registerName)
{
    return registerName + ".tolvik-new";
}

void removeLeftovers(const RegisterPlace &place)
{
    const QByteArray pending = pendingName(place.name());
    struct stat status;
    if (::fstatat(place.folder(), pending.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(status.st_mode))
        platform::files::unlinkat(place.folder(), pending.constData(), 0);

    // Earlier versions of the program named their new register with a suffix after this.
    const int listing = ::openat(place.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const QByteArray prefix = pending + '.';
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix))
            names.append(name);
    }
    for (const QByteArray &name : names) {
        if (::fstatat(place.folder(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(status.st_mode))
            platform::files::unlinkat(place.folder(), name.constData(), 0);
    }
    ::closedir(entries);
}

ReplaceResult replaceRegister(const RegisterPlace &place, int old, RegisterEncoder &encoder,
                              RegisterLock *lock)
{
    PendingFile pending(place);
    // A killed save's leftover goes by this name, which opening the register clears.
    pending.setPendingName(pendingName(place.name()));
    const auto refused = [old, &pending] {
        return folderRefusesNewFiles(pending.error()) && old >= 0 ? ReplaceResult::CannotKeepFile
                                                                  : ReplaceResult::Failed;
    };
    if (!pending.open())
        return refused();

    struct stat oldStatus;
    if (old >= 0) {
        if (::fstat(old, &oldStatus) != 0)
            return ReplaceResult::Failed;
        // Known before a byte is written: an owner this user may not give.
        if (!pending.setOwner(oldStatus.st_uid, oldStatus.st_gid))
            return ReplaceResult::CannotKeepFile;
    }

    QByteArray chunk;
    chunk.reserve(qsizetype(kRecordsPerChunk) * kRecordSize);
    while (encoder.appendTo(chunk, kRecordsPerChunk)) {
        if (!pending.write(chunk))
            return ReplaceResult::Failed;
        chunk.resize(0);
    }

    if (old >= 0 && !pending.keepFileOf(old))
        return ReplaceResult::CannotKeepFile;
    if (lock && !lock->lockNewFile(pending.file()))
        return ReplaceResult::Failed;
    const PendingFile::Replaced replaced = pending.commitReplace();
    if (lock)
        lock->newFileRenamed(replaced != PendingFile::Replaced::Failed);
    switch (replaced) {
    case PendingFile::Replaced::Done:
        return ReplaceResult::Replaced;
    case PendingFile::Replaced::Unsynced:
        return ReplaceResult::ReplacedUnsynced;
    case PendingFile::Replaced::Failed:
        break;
    }
    return refused();
}

bool writeRegisterInPlace(int file, const QByteArray &bytes)
{
    struct stat status;
    // A file that grew past any register since it was read is not read into memory.
    if (::fstat(file, &status) != 0 || status.st_size > kLargestRegister)
        return false;
    // The old contents, to put back when the write fails partway.
    QByteArray old(qsizetype(status.st_size), Qt::Uninitialized);
    if (!readAll(file, old.data(), old.size()))
        return false;

    if (bytes.size() > old.size()) {
        // A write that the file size limit or a full disk would cut short is not begun.
        struct rlimit limit;
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
            && rlim_t(bytes.size()) > limit.rlim_cur)
            return false;
#ifdef __linux__
        if (platform::files::fallocate(file, FALLOC_FL_KEEP_SIZE, old.size(),
                                       bytes.size() - old.size())
                != 0
            && errno != EOPNOTSUPP && errno != ENOSYS)
            return false;
#endif
    }

    // As far as it goes: the save is reported failed whatever this achieves.
    const auto putBack = [file, &old] {
        return writeFromStart(file, old) && platform::files::ftruncate(file, old.size()) == 0
            && syncData(file);
    };
    if (!writeFromStart(file, bytes)
        || (bytes.size() < old.size() && platform::files::ftruncate(file, bytes.size()) != 0)
        || !syncData(file)) {
        putBack();
        return false;
    }
    return true;
}

} // namespace tickets
