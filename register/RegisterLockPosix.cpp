// The register's lock on POSIX systems: open-file-description locks on a byte of the register
// file and on the lock file beside it, and flock(2) locks of the register's folder; and the
// lock on a register's bytes that saves in place and copies share.
#include "RegisterLockNative.h"

#include "register/FileDescriptor.h"
#include "register/RegisterPlace.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tickets {

namespace {

// The byte of the lock file that a running program holds; other ranges stay free for other
// uses of the same file.
constexpr off_t kProgramByte = 0;

bool isBusy(int error)
{
    return error == EAGAIN || error == EACCES || error == EWOULDBLOCK;
}

bool isUnsupported(int error)
{
    return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS
        || error == ENOTSUP;
}

// Asks once, without waiting, for a lock of the range; 0 or the error. Locks of one open file
// description never conflict with each other, and they go when it is closed, whichever
// process closes it last.
int tryLock(int file, bool exclusive, off_t start, off_t length)
{
#ifdef F_OFD_SETLK
    struct flock lock = {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    while (::fcntl(file, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
#else
    // Systems without range locks of open file descriptions lock the whole file, and so
    // cannot lock one byte of the register apart from its contents.
    if (start == off_t(kRegisterFileLockByte))
        return ENOLCK;
    Q_UNUSED(length);
    while (::flock(file, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
#endif
}

int lockFolder(int folder, bool exclusive)
{
    while (::flock(folder, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

constexpr int kLockFileFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Only a regular file is a lock file: a folder, pipe or device under its name is not used.
FileDescriptor regularOnly(FileDescriptor file, int *error)
{
    struct stat status;
    if (!file.isValid()) {
        *error = errno;
        return {};
    }
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        *error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return {};
    }
    return file;
}

// Whoever may read and write the register may take its lock.
mode_t lockFileMode(const RegisterPlace &place)
{
    if (place.found() != RegisterPlace::Found::File)
        return 0644;
    return (place.status().st_mode & 0666) | 0600;
}

// A lock file that root makes in someone's folder belongs to the register's owner, or the
// folder's, so that their own program can still open it for writing.
void giveAway(int file, const RegisterPlace &place)
{
    if (::geteuid() != 0)
        return;
    struct stat owner;
    if (place.found() == RegisterPlace::Found::File)
        owner = place.status();
    else if (::fstat(place.folder(), &owner) != 0)
        return;
    if (::fchown(file, owner.st_uid, owner.st_gid) != 0)
        return; // root keeps it: it can always open it
}

// Opens the lock file for writing, making it when missing. A link under its name, anyone's,
// is never followed: O_EXCL and O_NOFOLLOW both refuse it.
FileDescriptor openLockFile(const RegisterPlace &place, const QByteArray &name, int *error)
{
    FileDescriptor file(::openat(place.folder(), name.constData(),
                                 O_RDWR | O_CREAT | O_EXCL | kLockFileFlags, lockFileMode(place)));
    if (file.isValid()) {
        giveAway(file.get(), place);
        return file;
    }
    if (errno != EEXIST) {
        *error = errno;
        return {};
    }
    return regularOnly(
        FileDescriptor(::openat(place.folder(), name.constData(), O_RDWR | kLockFileFlags)), error);
}

bool sameFile(int file, const struct stat &status)
{
    struct stat open;
    return ::fstat(file, &open) == 0 && open.st_dev == status.st_dev
        && open.st_ino == status.st_ino;
}

// The register file found at place, for writing where it may be written and for reading
// otherwise; never anything put under its name since.
FileDescriptor openRegisterFile(const RegisterPlace &place, bool *forWriting)
{
    for (const bool writing : {true, false}) {
        FileDescriptor file(::openat(place.folder(), place.name().constData(),
                                     (writing ? O_RDWR : O_RDONLY) | kLockFileFlags));
        if (file.isValid() && sameFile(file.get(), place.status())) {
            *forWriting = writing;
            return file;
        }
    }
    return {};
}

lockcalls::ByteLock byteLock(int error)
{
    if (error == 0)
        return lockcalls::ByteLock::Taken;
    if (isBusy(error))
        return lockcalls::ByteLock::Busy;
    return isUnsupported(error) ? lockcalls::ByteLock::Unsupported : lockcalls::ByteLock::Failed;
}

// The holder's locks: the lock file exclusively with the folder shared, or, where no lock
// file can be made or written, the folder exclusively and a lock file that can only be read
// shared.
lockcalls::HolderLocks takeHolderLocks(const RegisterPlace &place)
{
    using State = RegisterLock::State;
    lockcalls::HolderLocks holder;
    const QByteArray lockName = RegisterLock::lockFileName(place.name());
    int lockFileError = 0;
    holder.lockFile = openLockFile(place, lockName, &lockFileError);
    holder.folder
        = FileDescriptor(::openat(place.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int folderOpenError = holder.folder.isValid() ? 0 : errno;
    if (holder.lockFile.isValid()) {
        lockFileError = tryLock(holder.lockFile.get(), true, kProgramByte, 1);
        if (isBusy(lockFileError)) {
            holder.state = State::HeldElsewhere;
            return holder;
        }
    }
    if (holder.lockFile.isValid() && lockFileError == 0) {
        // With the folder shared, so as to conflict with a holder that has the folder alone. A
        // folder that may not be read takes no lock, from anyone.
        if (holder.folder.isValid()) {
            const int error = lockFolder(holder.folder.get(), false);
            if (isBusy(error)) {
                holder.state = State::HeldElsewhere;
                return holder;
            }
            if (error != 0)
                holder.folder = FileDescriptor();
        }
        holder.state = State::Held;
        return holder;
    }
    // The folder is locked instead of a lock file that cannot be made or written (a folder that
    // takes no new file); it can be locked when it can be opened for reading.
    const int folderError
        = holder.folder.isValid() ? lockFolder(holder.folder.get(), true) : folderOpenError;
    if (folderError != 0) {
        if (holder.folder.isValid() && isBusy(folderError)) {
            holder.state = State::HeldElsewhere;
            return holder;
        }
        holder.error = folderError;
        holder.lockFileShown = QFile::decodeName(lockName);
        holder.why = QStringLiteral("%1; папка базы: %2")
                         .arg(qt_error_string(lockFileError), qt_error_string(folderError));
        return holder;
    }
    // A lock file that can only be read still shows a holder that could write it, since
    // a shared lock of it conflicts with theirs, also where they could not lock the folder.
    int readError = 0;
    holder.lockFile = regularOnly(
        FileDescriptor(::openat(place.folder(), lockName.constData(), O_RDONLY | kLockFileFlags)),
        &readError);
    if (holder.lockFile.isValid()
        && isBusy(tryLock(holder.lockFile.get(), false, kProgramByte, 1))) {
        holder.state = State::HeldElsewhere;
        return holder;
    }
    holder.state = State::Held;
    return holder;
}

} // namespace

namespace lockcalls {

ByteLock lockByte(int file, bool exclusive, qint64 at)
{
    return byteLock(tryLock(file, exclusive, off_t(at), 1));
}

QString errorText(int error)
{
    return qt_error_string(error);
}

HolderLocks lockHolder(const RegisterPlace &place)
{
    return takeHolderLocks(place);
}

FileDescriptor openRegisterFile(const RegisterPlace &place, bool *forWriting)
{
    return tickets::openRegisterFile(place, forWriting);
}

bool sameFile(int file, const RegisterPlace &place)
{
    return place.found() == RegisterPlace::Found::File && tickets::sameFile(file, place.status());
}

// The new file's byte is locked on a descriptor of its own before the rename, so that the
// register a name leads to is never without the lock.
bool holdNewFile(int file, FileDescriptor *own)
{
    FileDescriptor duplicate(::fcntl(file, F_DUPFD_CLOEXEC, 0));
    if (!duplicate.isValid())
        return false;
    const int error = tryLock(duplicate.get(), true, off_t(kRegisterFileLockByte), 1);
    if (error == 0)
        *own = std::move(duplicate);
    return error == 0 || isUnsupported(error);
}

FileDescriptor newFileRenamed(FileDescriptor own, bool renamed)
{
    return renamed ? std::move(own) : FileDescriptor();
}

} // namespace lockcalls

ContentsLock lockRegisterContents(int file, bool exclusive, int waitMilliseconds)
{
    const QDeadlineTimer deadline(waitMilliseconds);
    for (;;) {
        switch (byteLock(tryLock(file, exclusive, 0, off_t(kRegisterFileLockByte)))) {
        case lockcalls::ByteLock::Taken:
            return ContentsLock::Taken;
        case lockcalls::ByteLock::Unsupported:
            return ContentsLock::Unsupported;
        case lockcalls::ByteLock::Failed:
            return ContentsLock::Failed;
        case lockcalls::ByteLock::Busy:
            break;
        }
        if (deadline.hasExpired())
            return ContentsLock::Busy;
        ::usleep(5000);
    }
}

} // namespace tickets
