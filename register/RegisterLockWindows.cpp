// The register's lock on Windows: LockFileEx on a lock file of its own beside the register,
// and on a byte of base.dat itself past its end, through a handle that asks for reading only
// and shares reading, writing and deleting, so that ReplaceFileW and the backup stay free to
// replace and read the file. Windows folders take no such lock: where no lock file can be had,
// nothing is held. Windows drops the locks with the last handle, when the process ends however it
// ends.
#include "RegisterLockNative.h"

#include "register/NativeFile.h"
#include "register/RegisterPlace.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tickets {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// 0 or the Windows error.
DWORD lockByteOf(HANDLE file, bool exclusive, qint64 at)
{
    OVERLAPPED where = {};
    where.Offset = DWORD(quint64(at) & 0xffffffffu);
    where.OffsetHigh = DWORD(quint64(at) >> 32);
    const DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
    return LockFileEx(file, flags, 0, 1, 0, &where) ? 0 : GetLastError();
}

lockcalls::ByteLock byteLock(DWORD error)
{
    if (error == 0)
        return lockcalls::ByteLock::Taken;
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return lockcalls::ByteLock::Busy;
    return lockcalls::ByteLock::Failed;
}

} // namespace

namespace lockcalls {

ByteLock lockByte(int file, bool exclusive, qint64 at)
{
    return byteLock(lockByteOf(handleOf(file), exclusive, at));
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The lock file beside the file the name's links lead to, as on POSIX systems: every name of
// one register gets one lock. Hidden, as a file whose name starts with a dot is elsewhere.
// Nothing is ever written, and reading is all that LockFileEx needs, so a read-only lock file
// locks too.
HolderLocks lockHolder(const RegisterPlace &place)
{
    HolderLocks holder;
    const QFileInfo registerFile(QString::fromUtf8(place.name()));
    const QString lockPath = registerFile.dir().filePath(
        QString::fromUtf8(RegisterLock::lockFileName(registerFile.fileName().toUtf8())));
    const std::wstring path = QDir::toNativeSeparators(lockPath).toStdWString();
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
    holder.lockFileShown = QDir::toNativeSeparators(lockPath);
    const DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : lockByteOf(file, true, 0);
    if (error != 0) {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (byteLock(error) == ByteLock::Busy) {
            holder.state = RegisterLock::State::HeldElsewhere;
            return holder;
        }
        holder.error = int(error);
        holder.why = QStringLiteral("ошибка Windows %1").arg(holder.error);
        return holder;
    }
    holder.lockFile = descriptorOf(file, _O_RDONLY);
    if (holder.lockFile.isValid())
        holder.state = RegisterLock::State::Held;
    return holder;
}

// The handle kept asks for reading only, and shares everything.
FileDescriptor openRegisterFile(const RegisterPlace &place, bool *forWriting)
{
    FileDescriptor file = place.reopen(_O_RDONLY);
    *forWriting = file.isValid() && place.reopen(_O_RDWR).isValid();
    return file;
}

bool sameFile(int file, const RegisterPlace &place)
{
    if (place.found() != RegisterPlace::Found::File)
        return false;
    const FileDescriptor other = place.reopen(_O_RDONLY);
    BY_HANDLE_FILE_INFORMATION one;
    BY_HANDLE_FILE_INFORMATION two;
    return other.isValid() && GetFileInformationByHandle(handleOf(file), &one)
        && GetFileInformationByHandle(handleOf(other.get()), &two)
        && one.dwVolumeSerialNumber == two.dwVolumeSerialNumber
        && one.nFileIndexHigh == two.nFileIndexHigh && one.nFileIndexLow == two.nFileIndexLow;
}

// ReplaceFileW refuses to move a new file that another handle may read (wine's does), so the
// byte is locked once the file has the register's name: until then a handle that may read
// nothing keeps hold of the very file. No other name can lead to a file that has just been
// made, and the lock file is held all the while.
bool holdNewFile(int file, FileDescriptor *own)
{
    const HANDLE handle = ReOpenFile(handleOf(file), FILE_READ_ATTRIBUTES, kShareAll, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    *own = descriptorOf(handle, _O_RDONLY);
    return own->isValid();
}

FileDescriptor newFileRenamed(FileDescriptor own, bool renamed)
{
    if (!renamed || !own.isValid())
        return {};
    const HANDLE reader = ReOpenFile(handleOf(own.get()), GENERIC_READ, kShareAll, 0);
    own.close();
    if (reader == INVALID_HANDLE_VALUE)
        return {};
    if (lockByteOf(reader, true, kRegisterFileLockByte) != 0) {
        CloseHandle(reader);
        return {};
    }
    return descriptorOf(reader, _O_RDONLY);
}

} // namespace lockcalls

// Saves on Windows never rewrite the register's bytes in place: each one replaces the file
// whole, so a copy never reads a half-written register and there is nothing to lock.
ContentsLock lockRegisterContents(int, bool, int)
{
    return ContentsLock::Unsupported;
}

} // namespace tickets
