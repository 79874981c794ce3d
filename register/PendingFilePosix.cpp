// Pending files on POSIX systems: unnamed (O_TMPFILE) or named, linked or renamed into place
// after a sync.
//
// Details about pending files on POSIX systems
//
// rename(2) replaces the final name in one step: a reader, or the next start after a kill or
// a power cut, finds the old file or the new one under it, never a mixture. That holds only
// if the new file's data is on the disk before the rename, hence the fsync(2) of the file
// before it, and if the rename itself is on the disk before the save is reported done, hence
// the fsync(2) of the folder after it. A folder that cannot be opened for reading cannot be
// synced: commitReplace() then reports its rename as Unsynced, and commitNew() takes the new
// name back.
//
// Where the system has O_TMPFILE, the file is made without a name, so that a kill before the
// commit leaves nothing behind at all, and it gets a name only in linkat(2) at the end. An
// unnamed file can be linked by an ordinary user only through /proc/self/fd, which is
// therefore checked first. Elsewhere, or where the file system refuses unnamed files, the
// file is made under a hidden name with O_CREAT | O_EXCL | O_NOFOLLOW, which neither follows
// a link planted under that name nor opens a file that someone else made there.
//
// commitNew() must not replace a file that appeared under the final name meanwhile: it uses
// renameat2(2) with RENAME_NOREPLACE, and where that is missing, link(2) then unlink(2) of the
// pending name, which fails with EEXIST in the same case. commitReplace() wants the opposite
// and uses plain rename(2), which replaces a link under the final name rather than follow it.
//
// The order of the calls that keep an old file's properties matters: fchown(2) clears the
// set-user-ID and set-group-ID bits, and so may a write, so the owner is given before the mode
// is set, and both after the last write.
#include "register/PendingFile.h"

#include "platform/FileCallsPosix.h"

#include "register/FileAttributes.h"
#include "register/FileDescriptor.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tickets {
namespace {

// Larger than any piece the register's saves hand over at once, so that each of those is one
// write; a large output still stops between pieces when the disk is full.
constexpr qsizetype kWritePiece = qsizetype(4) << 20;
constexpr int kHiddenNameAttempts = 100;

QByteArray hiddenNameFor(const QByteArray &name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, Qt::Uninitialized);
    for (char &c : suffix)
        c = kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
    return '.' + name + ".tolvik-" + suffix;
}

// Where the system has unnamed files but this one cannot be made, a named file still can.
bool unnamedFileUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

} // namespace

PendingFile::PendingFile(const RegisterPlace &place)
    : m_name(place.name())
    , m_folder(place.folder())
    , m_folderSyncable(place.folderSyncable())
{
}

PendingFile::PendingFile(QByteArray folderPath, QByteArray name)
    : m_folderPath(std::move(folderPath))
    , m_name(std::move(name))
{
}

bool PendingFile::fail()
{
    m_error = errno;
    return false;
}

void PendingFile::setPendingName(QByteArray name)
{
    m_fixedPendingName = std::move(name);
}

bool PendingFile::openFolder()
{
    if (m_folder >= 0)
        return true;
    const RegisterPlace place = RegisterPlace::findPath(m_folderPath + '/');
    switch (place.found()) {
    case RegisterPlace::Found::LinkRefused:
        m_linkRefused = true;
        return fail(EPERM);
    case RegisterPlace::Found::Unreachable:
        return fail(place.error());
    case RegisterPlace::Found::NotARegister:
        if (S_ISDIR(place.status().st_mode))
            break;
        [[fallthrough]];
    default:
        return fail(ENOTDIR);
    }
    m_ownFolder = FileDescriptor(::fcntl(place.folder(), F_DUPFD_CLOEXEC, 0));
    if (!m_ownFolder.isValid())
        return fail();
    m_folder = m_ownFolder.get();
    m_folderSyncable = place.folderSyncable();
    return true;
}

bool PendingFile::openUnnamed(mode_t mode, bool *opened)
{
    *opened = false;
#ifdef O_TMPFILE
    // The unnamed file needs /proc to be linked in by an ordinary user.
    if (::access("/proc/self/fd", X_OK) != 0)
        return true;
    m_file = platform::files::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    *opened = m_file >= 0;
    return *opened || unnamedFileUnsupported(errno) || fail();
#else
    Q_UNUSED(mode);
    return true;
#endif
}

bool PendingFile::open(mode_t mode)
{
    if (!openFolder())
        return false;
    if (!m_fixedPendingName.isEmpty())
        platform::files::unlinkat(m_folder, m_fixedPendingName.constData(), 0); // a killed run's
    bool opened = false;
    if (!openUnnamed(mode, &opened))
        return false;
    if (opened)
        return true;
    const int attempts = m_fixedPendingName.isEmpty() ? kHiddenNameAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QByteArray name
            = m_fixedPendingName.isEmpty() ? hiddenNameFor(m_name) : m_fixedPendingName;
        m_file = platform::files::openat(
            m_folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_file >= 0) {
            m_pendingName = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return fail();
}

bool PendingFile::write(QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size(); at += kWritePiece) {
        if (!writeAll(m_file, bytes.sliced(at, qMin(kWritePiece, bytes.size() - at))))
            return fail();
    }
    return true;
}

// sendfile(2) copies pages in the kernel and never clones blocks, as copy_file_range(2) may
// on file systems that share them (XFS, Btrfs, NFS); on the others both copy alike.
// It reads at an offset of its own and leaves the position of `from` alone.
bool PendingFile::copyFrom(int from, qint64 start, qint64 size)
{
    off_t offset = off_t(start);
    const off_t end = off_t(start + size);
    while (offset < end) {
        const ssize_t sent = platform::files::sendfile(
            m_file, from, &offset, size_t(qMin<qint64>(end - offset, kWritePiece)));
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0)
            return fail();
        if (sent == 0)
            return fail(ENODATA);
    }
#ifdef SYNC_FILE_RANGE_WRITE
    // The copied range starts on its way to the disk without being waited for, while the
    // caller copies the next. Only a hint: the sync in commitNew() or commitReplace() is what
    // makes the file durable.
    ::sync_file_range(m_file, off_t(start), off_t(size), SYNC_FILE_RANGE_WRITE);
#endif
    return true;
}

bool PendingFile::writeAt(off_t offset, QByteArrayView bytes)
{
    // A write at the position, through the watched writes, and back to the end for the next.
    if (::lseek(m_file, offset, SEEK_SET) != offset || !writeAll(m_file, bytes)
        || ::lseek(m_file, 0, SEEK_END) < 0)
        return fail();
    return true;
}

FileDescriptor PendingFile::reopenToRead()
{
    // An unnamed file is reached through its descriptor's link in /proc, which opens the file
    // itself, not a path.
    const QByteArray path = m_pendingName.isEmpty()
        ? QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(m_file)
        : m_pendingName;
    FileDescriptor file(
        ::openat(m_pendingName.isEmpty() ? AT_FDCWD : m_folder, path.constData(),
                 O_RDONLY | O_CLOEXEC | (m_pendingName.isEmpty() ? 0 : O_NOFOLLOW)));
    if (!file.isValid())
        fail();
    return file;
}

bool PendingFile::setOwner(uid_t owner, gid_t group)
{
    struct stat status;
    if (::fstat(m_file, &status) != 0)
        return fail();
    // Only root may give a file away; anyone else keeps their own files only.
    if ((status.st_uid != owner || status.st_gid != group)
        && platform::files::fchown(m_file, owner, group) != 0)
        return fail();
    return true;
}

bool PendingFile::setModeAndOwner(mode_t mode, uid_t owner, gid_t group)
{
    if ((owner != uid_t(-1) || group != gid_t(-1))
        && platform::files::fchown(m_file, owner, group) != 0)
        return fail();
    // After the owner: a change of owner clears the set-id bits.
    if (platform::files::fchmod(m_file, mode & 07777) != 0)
        return fail();
    return true;
}

bool PendingFile::keepFileOf(int old)
{
    return tickets::keepFileOf(old, m_file) || fail();
}

bool PendingFile::keepFileAt(const RegisterPlace &place)
{
    const FileDescriptor old = place.reopen(O_RDONLY | O_NONBLOCK);
    if (!old.isValid()) {
        const struct stat &status = place.status();
        return setModeAndOwner(status.st_mode, status.st_uid, status.st_gid);
    }
    return keepFileOf(old.get());
}

// Links the unnamed file under name in the folder; fails if name exists.
bool PendingFile::takeName(const QByteArray &name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_file);
    if (platform::files::linkat(AT_FDCWD, self.constData(), m_folder, name.constData(),
                                AT_SYMLINK_FOLLOW)
        != 0)
        return fail();
    return true;
}

// rename(2) needs a name to move: the unnamed file gets its pending one.
bool PendingFile::nameUnnamedFile()
{
    if (!m_fixedPendingName.isEmpty()) {
        if (!takeName(m_fixedPendingName))
            return false;
        m_pendingName = m_fixedPendingName;
        return true;
    }
    for (int attempt = 0; attempt < kHiddenNameAttempts; ++attempt) {
        const QByteArray name = hiddenNameFor(m_name);
        if (takeName(name)) {
            m_pendingName = name;
            return true;
        }
        if (m_error != EEXIST)
            return false;
    }
    return false;
}

// Gives the file the final name, which must be free; the pending name goes in the same step
// where the system can do that, so that a failure leaves no second name behind.
bool PendingFile::moveToFinalName()
{
    if (m_pendingName.isEmpty())
        return takeName(m_name);
#ifdef RENAME_NOREPLACE
    if (platform::files::renameat2(m_folder, m_pendingName.constData(), m_folder,
                                   m_name.constData(), RENAME_NOREPLACE)
        == 0) {
        m_pendingName.clear();
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return fail();
#endif
    if (platform::files::linkat(m_folder, m_pendingName.constData(), m_folder, m_name.constData(),
                                0)
        != 0)
        return fail();
    if (platform::files::unlinkat(m_folder, m_pendingName.constData(), 0) != 0) {
        // Two names for one file is not what was asked: take the new one back.
        const int error = errno;
        platform::files::unlinkat(m_folder, m_name.constData(), 0);
        return fail(error);
    }
    m_pendingName.clear();
    return true;
}

// A network file system may report a failed write only when the file is closed.
bool PendingFile::closeFile()
{
    const int file = std::exchange(m_file, -1);
    return ::close(file) == 0 || fail();
}

// The new name is in the folder only once the folder is on the disk too; a folder that
// could not be opened for reading cannot be synced.
bool PendingFile::syncFolder()
{
    if (!m_folderSyncable)
        return fail(EBADF);
    return platform::files::fsync(m_folder) == 0 || fail();
}

bool PendingFile::commitNew()
{
    if (m_file < 0)
        return false;
    if (platform::files::fsync(m_file) != 0)
        return fail();
    if (!moveToFinalName())
        return false;
    if (!closeFile() || !syncFolder()) {
        // Reported as not written, so it is not left there either.
        platform::files::unlinkat(m_folder, m_name.constData(), 0);
        discard();
        return false;
    }
    discard();
    return true;
}

void PendingFile::setFinalName(QByteArray name)
{
    m_name = std::move(name);
}

PendingFile::Replaced PendingFile::commitReplace()
{
    if (m_file < 0)
        return Replaced::Failed;
    // Data, owner and mode are on the disk before the file takes the final name: one sync.
    if (platform::files::fsync(m_file) != 0) {
        fail();
        return Replaced::Failed;
    }
    if ((m_pendingName.isEmpty() && !nameUnnamedFile()) || !closeFile())
        return Replaced::Failed;
    if (platform::files::renameat(m_folder, m_pendingName.constData(), m_folder, m_name.constData())
        != 0) {
        fail();
        return Replaced::Failed;
    }
    m_pendingName.clear();
    return syncFolder() ? Replaced::Done : Replaced::Unsynced;
}

void PendingFile::discard()
{
    if (!m_pendingName.isEmpty() && m_folder >= 0) {
        platform::files::unlinkat(m_folder, m_pendingName.constData(), 0);
        m_pendingName.clear();
    }
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
}

} // namespace tickets
