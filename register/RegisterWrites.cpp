// Replacing the register by rename with everything about the file kept, and rewriting it in
// place where that cannot be done.
#include "register/RegisterWrites.h"

#include "register/FileDescriptor.h"
#include "register/RegisterFile.h"

#include <QList>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__) || defined(__APPLE__)
#include <sys/xattr.h>
#define TOLVIK_HAVE_XATTR 1
#endif

namespace tickets {
namespace {

// A few large writes: a piece of some 4 MB is made while it stays in the processor's cache and
// is written in one call. Much smaller pieces cost the file system a call each; the whole
// register at once costs a fresh buffer of the file's size, touched page by page.
constexpr int kRecordsPerChunk = 4096;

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
    return ::fsync(file) == 0;
#else
    return ::fdatasync(file) == 0;
#endif
}

// Errors that say the folder will not take a new file, where the old file can still be
// written in place.
bool folderRefusesNewFiles(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

#ifdef TOLVIK_HAVE_XATTR
#if defined(__APPLE__)
ssize_t listAttributes(int file, char *names, size_t size)
{
    return ::flistxattr(file, names, size, 0);
}
ssize_t getAttribute(int file, const char *name, void *value, size_t size)
{
    return ::fgetxattr(file, name, value, size, 0, 0);
}
int setAttribute(int file, const char *name, const void *value, size_t size)
{
    return ::fsetxattr(file, name, value, size, 0, 0);
}
int removeAttribute(int file, const char *name)
{
    return ::fremovexattr(file, name, 0);
}
#else
ssize_t listAttributes(int file, char *names, size_t size)
{
    return ::flistxattr(file, names, size);
}
ssize_t getAttribute(int file, const char *name, void *value, size_t size)
{
    return ::fgetxattr(file, name, value, size);
}
int setAttribute(int file, const char *name, const void *value, size_t size)
{
    return ::fsetxattr(file, name, value, size, 0);
}
int removeAttribute(int file, const char *name)
{
    return ::fremovexattr(file, name);
}
#endif

bool attributeNames(int file, QList<QByteArray> *names)
{
    for (;;) {
        const ssize_t size = listAttributes(file, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP; // a file system without them: there are none to keep
        QByteArray list(size, Qt::Uninitialized);
        const ssize_t got = size ? listAttributes(file, list.data(), size_t(size)) : 0;
        if (got < 0 && errno == ERANGE)
            continue; // one was added meanwhile
        if (got < 0)
            return false;
        names->clear();
        for (const QByteArray &name : list.left(got).split('\0')) {
            if (!name.isEmpty())
                names->append(name);
        }
        return true;
    }
}

bool attributeValue(int file, const QByteArray &name, QByteArray *value)
{
    for (;;) {
        const ssize_t size = getAttribute(file, name.constData(), nullptr, 0);
        if (size < 0)
            return false;
        value->resize(size);
        const ssize_t got = size ? getAttribute(file, name.constData(), value->data(), size) : 0;
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        value->resize(got);
        return true;
    }
}

// The new file gets exactly the old one's extended attributes, its access control list
// among them, and none that it came with itself (a default list of its folder).
bool copyAttributes(int from, int to)
{
    QList<QByteArray> wanted, present;
    if (!attributeNames(from, &wanted) || !attributeNames(to, &present))
        return false;
    for (const QByteArray &name : present) {
        if (!wanted.contains(name) && removeAttribute(to, name.constData()) != 0)
            return false;
    }
    QByteArray value;
    for (const QByteArray &name : wanted) {
        if (!attributeValue(from, name, &value)
            || setAttribute(to, name.constData(), value.constData(), size_t(value.size())) != 0)
            return false;
    }
    return true;
}
#else
bool copyAttributes(int, int)
{
    return true;
}
#endif

// Gives the file its name in the folder; an unnamed file is linked through the process's
// own view of its descriptors.
bool linkUnnamedFile(int file, int folder, const QByteArray &name)
{
#ifdef O_TMPFILE
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file);
    if (::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    return errno == ENOENT && ::linkat(file, "", folder, name.constData(), AT_EMPTY_PATH) == 0;
#else
    Q_UNUSED(file);
    Q_UNUSED(folder);
    Q_UNUSED(name);
    return false;
#endif
}

// The pending name, removed when the save does not get as far as the rename.
class PendingFile
{
public:
    PendingFile(int folder, QByteArray name)
        : m_folder(folder)
        , m_name(std::move(name))
    {
    }
    ~PendingFile()
    {
        if (m_named)
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    void named() { m_named = true; }
    void renamed() { m_named = false; }
    const char *name() const { return m_name.constData(); }

private:
    int m_folder;
    QByteArray m_name;
    bool m_named = false;
};

bool sameAccess(const struct stat &a, const struct stat &b)
{
    return a.st_uid == b.st_uid && a.st_gid == b.st_gid
        && (a.st_mode & 07777) == (b.st_mode & 07777);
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
        ::unlinkat(place.folder(), pending.constData(), 0);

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
            ::unlinkat(place.folder(), name.constData(), 0);
    }
    ::closedir(entries);
}

ReplaceResult replaceRegister(const RegisterPlace &place, int old, RegisterEncoder &encoder)
{
    const auto refused = [old] {
        return folderRefusesNewFiles(errno) && old >= 0 ? ReplaceResult::CannotKeepFile
                                                        : ReplaceResult::Failed;
    };
    PendingFile pending(place.folder(), pendingName(place.name()));
    ::unlinkat(place.folder(), pending.name(), 0); // a killed save's, complete or not

    bool unnamed = false;
    FileDescriptor file;
#ifdef O_TMPFILE
    file = FileDescriptor(::openat(place.folder(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    unnamed = file.isValid();
    if (!file.isValid() && folderRefusesNewFiles(errno))
        return refused();
#endif
    if (!file.isValid()) {
        file = FileDescriptor(::openat(place.folder(), pending.name(),
                                       O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file.isValid())
            return refused();
        pending.named();
    }

    struct stat oldStatus, newStatus;
    if (old >= 0) {
        if (::fstat(old, &oldStatus) != 0 || ::fstat(file.get(), &newStatus) != 0)
            return ReplaceResult::Failed;
        // Only root may give a file away; anyone else keeps their own files only.
        if ((newStatus.st_uid != oldStatus.st_uid || newStatus.st_gid != oldStatus.st_gid)
            && ::fchown(file.get(), oldStatus.st_uid, oldStatus.st_gid) != 0)
            return ReplaceResult::CannotKeepFile;
    }

    QByteArray chunk;
    chunk.reserve(qsizetype(kRecordsPerChunk) * kRecordSize);
    while (encoder.appendTo(chunk, kRecordsPerChunk)) {
        if (!writeAll(file.get(), chunk.constData(), chunk.size()))
            return ReplaceResult::Failed;
        chunk.resize(0);
    }

    // Attributes and mode last: writing a file clears its set-user-ID bits and capabilities.
    if (old >= 0) {
        if (!copyAttributes(old, file.get()) || ::fchmod(file.get(), oldStatus.st_mode & 07777) != 0
            || ::fstat(file.get(), &newStatus) != 0)
            return ReplaceResult::CannotKeepFile;
        // The system drops a set-group-ID bit that the user may not set, without a word.
        if (!sameAccess(newStatus, oldStatus))
            return ReplaceResult::CannotKeepFile;
    }
    // Data, owner and mode are on the disk before the file takes the register's name: one sync.
    if (::fsync(file.get()) != 0)
        return ReplaceResult::Failed;
    if (unnamed) {
        if (!linkUnnamedFile(file.get(), place.folder(), pending.name()))
            return ReplaceResult::Failed;
        pending.named();
    }
    if (!file.close())
        return ReplaceResult::Failed;
    if (::renameat(place.folder(), pending.name(), place.folder(), place.name().constData()) != 0)
        return refused();
    pending.renamed();
    if (!place.folderSyncable() || ::fsync(place.folder()) != 0)
        return ReplaceResult::ReplacedUnsynced;
    return ReplaceResult::Replaced;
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
        if (::fallocate(file, FALLOC_FL_KEEP_SIZE, old.size(), bytes.size() - old.size()) != 0
            && errno != EOPNOTSUPP && errno != ENOSYS)
            return false;
#endif
    }

    // As far as it goes: the save is reported failed whatever this achieves.
    const auto putBack = [file, &old] {
        return writeFromStart(file, old) && ::ftruncate(file, old.size()) == 0 && syncData(file);
    };
    if (!writeFromStart(file, bytes)
        || (bytes.size() < old.size() && ::ftruncate(file, bytes.size()) != 0) || !syncData(file)) {
        putBack();
        return false;
    }
    return true;
}

} // namespace tickets
