// The register's lock: an open-file-description lock on the lock file beside the real
// register, or a lock on that file's folder where the lock file cannot be had; and the lock
// on a register's bytes that saves in place and copies share.
#include "register/RegisterLock.h"

#include <QFile>

#include <cerrno>

#ifndef _WIN32
#include "register/FileDescriptor.h"
#include "register/RegisterPlace.h"

#include <QDeadlineTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tickets {

QByteArray RegisterLock::lockFileName(const QByteArray &registerName)
{
    return '.' + registerName + ".lock";
}

#ifndef _WIN32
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

// Asks once, without waiting, for a lock of the range (to the end and beyond for length 0);
// 0 or the error. Locks of one open file description never conflict with each other, and
// they go when it is closed, whichever process closes it last.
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
    // Systems without range locks of open file descriptions lock the whole file.
    Q_UNUSED(start);
    Q_UNUSED(length);
    while (::flock(file, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
#endif
}

int lockFolder(int folder)
{
    while (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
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

QString errorText(int error)
{
    return qt_error_string(error);
}

} // namespace

RegisterLock::RegisterLock(const QByteArray &fileName)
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
    if (lockFile.isValid()) {
        lockFileError = tryLock(lockFile.get(), true, kProgramByte, 1);
        if (lockFileError == 0) {
            m_lockFile = lockFile.release();
            m_state = State::Held;
            return;
        }
        if (isBusy(lockFileError)) {
            m_state = State::HeldElsewhere;
            return;
        }
    }

    // The folder stands in for a lock file that cannot be made or written (a folder that
    // takes no new file); it can be locked when it can be opened for reading.
    FileDescriptor folder(::openat(place.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int folderError = folder.isValid() ? lockFolder(folder.get()) : errno;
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
    // A program that could write the lock file holds it, not the folder: a lock file that
    // can only be read still shows it, since a shared lock of it conflicts with theirs.
    int readError = 0;
    FileDescriptor reader = regularOnly(
        FileDescriptor(::openat(place.folder(), lockName.constData(), O_RDONLY | kLockFileFlags)),
        &readError);
    if (reader.isValid() && isBusy(tryLock(reader.get(), false, kProgramByte, 1))) {
        m_state = State::HeldElsewhere;
        return;
    }
    m_folder = folder.release();
    m_lockFile = reader.release();
    m_state = State::Held;
}

RegisterLock::~RegisterLock()
{
    if (m_lockFile >= 0)
        ::close(m_lockFile);
    if (m_folder >= 0)
        ::close(m_folder);
}

ContentsLock lockRegisterContents(int file, bool exclusive, int waitMilliseconds)
{
    const QDeadlineTimer deadline(waitMilliseconds);
    for (;;) {
        const int error = tryLock(file, exclusive, 0, 0);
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

#else

// Windows builds take no lock yet: the state says so, and the program goes on as it did
// before the lock existed.
RegisterLock::RegisterLock(const QByteArray &) { }
RegisterLock::~RegisterLock() = default;

ContentsLock lockRegisterContents(int, bool, int)
{
    return ContentsLock::Unsupported;
}

#endif

} // namespace tickets
