// The register's lock on Windows: LockFileEx on a lock file of its own beside the register,
// and on a byte of base.dat itself past its end, through a handle that asks for reading only
// and shares reading, writing and deleting, so that ReplaceFileW and the backup stay free to
// replace and read the file. Windows folders take no such lock: where no lock file can be had,
// nothing is held. Windows drops the locks with the last handle, when the process ends however it
// ends.
#include "register/RegisterLock.h"

#include "register/LinkRule.h"
#include "register/RegisterPlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tickets {

QByteArray RegisterLock::lockFileName(const QByteArray &registerName)
{
    return '.' + registerName + ".lock";
}

namespace {

constexpr int kRegisterFileAttempts = 5;

HANDLE handleOf(int fd)
{
    return HANDLE(::_get_osfhandle(fd));
}

bool isBusy(DWORD error)
{
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
}

// 0 or the Windows error.
DWORD lockByte(HANDLE file, bool exclusive, qint64 at)
{
    OVERLAPPED where = {};
    where.Offset = DWORD(quint64(at) & 0xffffffffu);
    where.OffsetHigh = DWORD(quint64(at) >> 32);
    const DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
    return LockFileEx(file, flags, 0, 1, 0, &where) ? 0 : GetLastError();
}

bool sameFile(int fd, const RegisterPlace &place)
{
    if (place.found() != RegisterPlace::Found::File)
        return false;
    const FileDescriptor other = place.reopen(_O_RDONLY);
    BY_HANDLE_FILE_INFORMATION one;
    BY_HANDLE_FILE_INFORMATION two;
    return other.isValid() && GetFileInformationByHandle(handleOf(fd), &one)
        && GetFileInformationByHandle(handleOf(other.get()), &two)
        && one.dwVolumeSerialNumber == two.dwVolumeSerialNumber
        && one.nFileIndexHigh == two.nFileIndexHigh && one.nFileIndexLow == two.nFileIndexLow;
}

} // namespace

RegisterLock::RegisterLock(const QByteArray &fileName)
    : m_fileName(fileName)
{
    // Windows names are UTF-16: the bytes are their UTF-8, which holds every one of them.
    const QString registerName = QString::fromUtf8(fileName);
    // Beside the file the name's links lead to, as the POSIX lock is: every name of one
    // register gets one lock.
    const QFileInfo registerFile(followedPath(registerName));
    const QString lockPath = registerFile.dir().filePath(
        QString::fromUtf8(lockFileName(registerFile.fileName().toUtf8())));
    const std::wstring path = QDir::toNativeSeparators(lockPath).toStdWString();
    // Hidden, as a file whose name starts with a dot is elsewhere. Nothing is ever written,
    // and reading is all that LockFileEx needs, so a read-only lock file locks too.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = int(GetLastError());
        m_failure = QStringLiteral("база «%1» не заблокирована: файл блокировки %2: ошибка "
                                   "Windows %3")
                        .arg(registerName, QDir::toNativeSeparators(lockPath))
                        .arg(m_error);
        return;
    }
    const DWORD error = lockByte(file, true, 0);
    if (error != 0) {
        CloseHandle(file);
        if (isBusy(error)) {
            m_state = State::HeldElsewhere;
            return;
        }
        m_error = int(error);
        m_failure = QStringLiteral("база «%1» не заблокирована: файл блокировки %2: ошибка "
                                   "Windows %3")
                        .arg(registerName, QDir::toNativeSeparators(lockPath))
                        .arg(m_error);
        return;
    }
    // The C runtime's descriptor owns the handle from here and closes it with itself.
    m_lockFile = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (m_lockFile < 0) {
        CloseHandle(file);
        m_failure = QStringLiteral("база «%1» не заблокирована: файл блокировки %2")
                        .arg(registerName, QDir::toNativeSeparators(lockPath));
        return;
    }
    m_state = State::Held;
    if (lockRegisterFile(RegisterPlace::findPath(fileName)) == FileLock::Busy) {
        _close(std::exchange(m_lockFile, -1));
        m_state = State::HeldElsewhere;
    }
}

RegisterLock::~RegisterLock()
{
    for (const int descriptor : {m_lockFile, m_registerFile, m_newFile}) {
        if (descriptor >= 0)
            _close(descriptor);
    }
}

// The byte of the file the name leads to, checked once the lock is held, as on POSIX
// systems. The handle kept asks for reading only, and shares everything.
RegisterLock::FileLock RegisterLock::lockRegisterFile(const RegisterPlace &found)
{
    std::optional<RegisterPlace> again;
    const RegisterPlace *place = &found;
    for (int attempt = 0; attempt < kRegisterFileAttempts; ++attempt) {
        if (place->found() != RegisterPlace::Found::File)
            return FileLock::Taken;
        FileDescriptor file = place->reopen(_O_RDONLY);
        if (!file.isValid())
            return FileLock::Taken;
        const bool forWriting = place->reopen(_O_RDWR).isValid();
        const bool heldAlready = m_registerFile >= 0 && sameFile(m_registerFile, *place);
        if (heldAlready && (!m_registerShared || !forWriting))
            return FileLock::Taken;
        if (heldAlready) {
            _close(std::exchange(m_registerFile, -1));
            m_registerShared = false;
        }
        const DWORD error = lockByte(handleOf(file.get()), forWriting, kRegisterFileLockByte);
        if (isBusy(error) && heldAlready
            && lockByte(handleOf(file.get()), false, kRegisterFileLockByte) == 0) {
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
        if (sameFile(file.get(), *place)) {
            if (m_registerFile >= 0)
                _close(m_registerFile);
            m_registerFile = file.release();
            m_registerShared = !forWriting;
            return FileLock::Taken;
        }
    }
    return FileLock::Taken;
}

bool RegisterLock::holdRegisterFile(const RegisterPlace &place)
{
    return held() && lockRegisterFile(place) == FileLock::Taken;
}

// ReplaceFileW refuses to move a new file that another handle may read (wine's does), so the
// byte is locked once the file has the register's name: until then a handle that may read
// nothing keeps hold of the very file. No other name can lead to a file that has just been
// made, and the lock file is held all the while.
bool RegisterLock::lockNewFile(int file)
{
    if (m_newFile >= 0)
        _close(std::exchange(m_newFile, -1));
    const HANDLE own = ReOpenFile(handleOf(file), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (own == INVALID_HANDLE_VALUE)
        return false;
    m_newFile = _open_osfhandle(reinterpret_cast<intptr_t>(own), _O_RDONLY);
    if (m_newFile < 0) {
        CloseHandle(own);
        return false;
    }
    return true;
}

void RegisterLock::newFileRenamed(bool renamed)
{
    const int newFile = std::exchange(m_newFile, -1);
    if (newFile < 0)
        return;
    const HANDLE reader = renamed
        ? ReOpenFile(handleOf(newFile), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0)
        : INVALID_HANDLE_VALUE;
    _close(newFile);
    if (!renamed)
        return;
    if (m_registerFile >= 0)
        _close(std::exchange(m_registerFile, -1));
    m_registerShared = false;
    if (reader != INVALID_HANDLE_VALUE) {
        if (lockByte(reader, true, kRegisterFileLockByte) == 0)
            m_registerFile = _open_osfhandle(reinterpret_cast<intptr_t>(reader), _O_RDONLY);
        if (m_registerFile < 0)
            CloseHandle(reader);
    }
    lockRegisterFile(RegisterPlace::findPath(m_fileName));
}

// Saves on Windows never rewrite the register's bytes in place: each one replaces the file
// whole, so a copy never meets a half-written register and there is nothing to lock.
ContentsLock lockRegisterContents(int, bool, int)
{
    return ContentsLock::Unsupported;
}

} // namespace tickets
