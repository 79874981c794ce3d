// The register's lock on POSIX systems: open-file-description locks on a byte of the register
// file and on the lock file beside it, and flock(2) locks of the register's folder; and the
// lock on a register's bytes that saves in place and copies share.
#include "register/RegisterLock.h"

#include "register/FileDescriptor.h"
#include "register/RegisterPlace.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tickets {

QByteArray RegisterLock::lockFileName(const QByteArray &registerName)
{
    return '.' + registerName + ".lock";
}

namespace {

// The byte of the lock file that a running program holds; other ranges stay free for other
// uses of the same file.
constexpr off_t kProgramByte = 0;
// How often the register file is looked up again when the name led elsewhere once its lock
// was taken: each time means another program replaced the register just then.
constexpr int kRegisterFileAttempts = 5;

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

int lockRegisterByte(int file, bool exclusive)
{
    return tryLock(file, exclusive, off_t(kRegisterFileLockByte), 1);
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

QString errorText(int error)
{
    return qt_error_string(error);
}

} // namespace

RegisterLock::RegisterLock(const QByteArray &fileName)
    : m_fileName(fileName)
{
    const RegisterPlace place = RegisterPlace::findPath(fileName);
    const QString shown = QFile::decodeName(fileName);
    // Only where a save may write: nothing is made where a refused link points.
    switch (place.found()) {
    case RegisterPlace::Found::File:
    case RegisterPlace::Found::Missing:
    case RegisterPlace::Found::NotARegister:
        break;
    case RegisterPlace::Found::LinkRefused:
        m_error = EPERM;
        m_failure = QStringLiteral("база «%1» не заблокирована: ссылка «%2» принадлежит "
                                   "другому пользователю")
                        .arg(shown, QFile::decodeName(place.refusedLink()));
        return;
    case RegisterPlace::Found::Unreachable:
        m_error = place.error();
        m_failure = QStringLiteral("база «%1» не заблокирована: нет пути к ней: %2")
                        .arg(shown, errorText(m_error));
        return;
    }

    const QByteArray lockName = lockFileName(place.name());
    int lockFileError = 0;
    FileDescriptor lockFile = openLockFile(place, lockName, &lockFileError);
    FileDescriptor folder(::openat(place.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int folderOpenError = folder.isValid() ? 0 : errno;
    if (lockFile.isValid()) {
        lockFileError = tryLock(lockFile.get(), true, kProgramByte, 1);
        if (isBusy(lockFileError)) {
            m_state = State::HeldElsewhere;
            return;
        }
    }
    if (lockFile.isValid() && lockFileError == 0) {
        // With the folder shared, so as to meet a holder that has the folder alone. A folder
        // that may not be read takes no lock, from anyone.
        if (folder.isValid()) {
            const int error = lockFolder(folder.get(), false);
            if (isBusy(error)) {
                m_state = State::HeldElsewhere;
                return;
            }
            if (error != 0)
                folder = FileDescriptor();
        }
    } else {
        // The folder stands in for a lock file that cannot be made or written (a folder that
        // takes no new file); it can be locked when it can be opened for reading.
        const int folderError = folder.isValid() ? lockFolder(folder.get(), true) : folderOpenError;
        if (folderError != 0) {
            if (folder.isValid() && isBusy(folderError)) {
                m_state = State::HeldElsewhere;
                return;
            }
            m_error = folderError;
            m_failure = QStringLiteral("база «%1» не заблокирована: файл блокировки %2: %3; "
                                       "папка базы: %4")
                            .arg(shown, QFile::decodeName(lockName), errorText(lockFileError),
                                 errorText(folderError));
            return;
        }
        // A lock file that can only be read still shows a holder that could write it, since
        // a shared lock of it conflicts with theirs, also where they could not lock the folder.
        int readError = 0;
        lockFile = regularOnly(FileDescriptor(::openat(place.folder(), lockName.constData(),
                                                       O_RDONLY | kLockFileFlags)),
                               &readError);
        if (lockFile.isValid() && isBusy(tryLock(lockFile.get(), false, kProgramByte, 1))) {
            m_state = State::HeldElsewhere;
            return;
        }
    }

    m_lockFile = lockFile.release();
    m_folder = folder.release();
    m_state = State::Held;
    if (lockRegisterFile(place) == FileLock::Busy) {
        ::close(m_lockFile);
        ::close(m_folder);
        m_lockFile = m_folder = -1;
        m_state = State::HeldElsewhere;
    }
}

RegisterLock::~RegisterLock()
{
    for (const int descriptor : {m_lockFile, m_folder, m_registerFile, m_newFile}) {
        if (descriptor >= 0)
            ::close(descriptor);
    }
}

// Locks the byte of the file that the name leads to, checked once the lock is held: a
// program that replaced the register just before leaves the lock on a file that no name
// leads to. A file that cannot be opened at all, or whose file system keeps no locks, is
// left to the lock file and the folder.
RegisterLock::FileLock RegisterLock::lockRegisterFile(const RegisterPlace &found)
{
    std::optional<RegisterPlace> again;
    const RegisterPlace *place = &found;
    for (int attempt = 0; attempt < kRegisterFileAttempts; ++attempt) {
        if (place->found() != RegisterPlace::Found::File)
            return FileLock::Taken;
        bool forWriting = false;
        FileDescriptor file = openRegisterFile(*place, &forWriting);
        if (!file.isValid())
            return FileLock::Taken;
        const bool heldAlready = m_registerFile >= 0 && sameFile(m_registerFile, place->status());
        if (heldAlready && (!m_registerShared || !forWriting))
            return FileLock::Taken;
        // A shared lock of this holder's would conflict with its own exclusive one: it goes
        // first, and comes back on the new descriptor when the exclusive one cannot be had.
        if (heldAlready) {
            ::close(std::exchange(m_registerFile, -1));
            m_registerShared = false;
        }
        int error = lockRegisterByte(file.get(), forWriting);
        if (isBusy(error) && heldAlready && lockRegisterByte(file.get(), false) == 0) {
            m_registerFile = file.release();
            m_registerShared = true;
            return FileLock::Busy;
        }
        if (isBusy(error))
            return FileLock::Busy;
        if (error != 0)
            return FileLock::Taken;

        again.emplace(RegisterPlace::findPath(m_fileName));
        place = &*again;
        if (place->found() == RegisterPlace::Found::File && sameFile(file.get(), place->status())) {
            if (m_registerFile >= 0)
                ::close(m_registerFile);
            m_registerFile = file.release();
            m_registerShared = !forWriting;
            return FileLock::Taken;
        }
    }
    // Replaced over and over while this looked: the next save looks again.
    return FileLock::Taken;
}

bool RegisterLock::holdRegisterFile(const RegisterPlace &place)
{
    return held() && lockRegisterFile(place) == FileLock::Taken;
}

bool RegisterLock::lockNewFile(int file)
{
    if (m_newFile >= 0)
        ::close(std::exchange(m_newFile, -1));
    FileDescriptor own(::fcntl(file, F_DUPFD_CLOEXEC, 0));
    if (!own.isValid())
        return false;
    const int error = lockRegisterByte(own.get(), true);
    if (error == 0)
        m_newFile = own.release();
    return error == 0 || isUnsupported(error);
}

void RegisterLock::newFileRenamed(bool renamed)
{
    const int newFile = std::exchange(m_newFile, -1);
    if (!renamed) {
        if (newFile >= 0)
            ::close(newFile);
        return;
    }
    if (m_registerFile >= 0)
        ::close(m_registerFile);
    m_registerFile = newFile;
    m_registerShared = false;
    // Another program may have put its own file under the name since; the next save then
    // finds out whether that one is held elsewhere.
    lockRegisterFile(RegisterPlace::findPath(m_fileName));
}

ContentsLock lockRegisterContents(int file, bool exclusive, int waitMilliseconds)
{
    const QDeadlineTimer deadline(waitMilliseconds);
    for (;;) {
        const int error = tryLock(file, exclusive, 0, off_t(kRegisterFileLockByte));
        if (error == 0)
            return ContentsLock::Taken;
        if (isUnsupported(error))
            return ContentsLock::Unsupported;
        if (!isBusy(error))
            return ContentsLock::Failed;
        if (deadline.hasExpired())
            return ContentsLock::Busy;
        ::usleep(5000);
    }
}

} // namespace tickets
