// ReplaceFileW, MoveFileExW and the leftovers of a replace killed midway.
#include "register/NativeFile.h"

#include "platform/FileCallsWindows.h"

#include <QDir>

#include <cerrno>

#include <fcntl.h>
#include <io.h>

namespace tickets {

bool NativeHandle::close()
{
    const HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != 0;
}

HANDLE handleOf(int descriptor)
{
    return HANDLE(::_get_osfhandle(descriptor));
}

FileDescriptor descriptorOf(HANDLE handle, int flags)
{
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errnoOfWindowsError(GetLastError());
        return {};
    }
    const int descriptor = ::_open_osfhandle(intptr_t(handle), flags | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return FileDescriptor(descriptor);
}

std::wstring nativePath(const QString &name)
{
    const std::wstring relative = QDir::toNativeSeparators(name).toStdWString();
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length
            = GetFullPathNameW(relative.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (length == 0)
            return relative;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

bool nativeExists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

HANDLE openShared(const std::wstring &path, DWORD access)
{
    return platform::files::CreateFileW(path.c_str(), access,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool writeWhole(HANDLE file, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD piece = DWORD(qMin<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!platform::files::WriteFile(file, data, piece, &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

std::wstring pendingPath(const std::wstring &target)
{
    return target + L".tolvik-new";
}

std::wstring replacedPath(const std::wstring &target)
{
    return target + L".tolvik-old";
}

HANDLE createPending(const std::wstring &target)
{
    return platform::files::CreateFileW(pendingPath(target).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// ReplaceFileW renames the old file to its replaced name before it gives the new one the
// target's name, so a kill between the two leaves no file under the target's name: the new
// one, flushed before the replace began, then takes its place. A new one without an old one
// beside it is from a first write killed midway: there was no file before it, and there is
// none after.
void finishInterruptedReplace(const std::wstring &target)
{
    const std::wstring pending = pendingPath(target);
    const std::wstring replaced = replacedPath(target);
    if (!nativeExists(target) && nativeExists(replaced)) {
        const std::wstring &latest = nativeExists(pending) ? pending : replaced;
        platform::files::MoveFileExW(latest.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    if (nativeExists(target) || !nativeExists(replaced)) {
        platform::files::DeleteFileW(pending.c_str());
        platform::files::DeleteFileW(replaced.c_str());
    }
}

// ReplaceFileW is given a name for the old file: without one it may make a temporary file of
// its own that a failure leaves behind.
bool putInPlace(const std::wstring &target, bool replacing)
{
    const std::wstring pending = pendingPath(target);
    if (!replacing)
        return platform::files::MoveFileExW(pending.c_str(), target.c_str(),
                                            MOVEFILE_WRITE_THROUGH);
    const std::wstring replaced = replacedPath(target);
    platform::files::DeleteFileW(replaced.c_str());
    if (platform::files::ReplaceFileW(target.c_str(), pending.c_str(), replaced.c_str(), 0, nullptr,
                                      nullptr)) {
        // ReplaceFileW's two renames reach the disk only with their folder: the old file moved
        // once more, written through, takes them there before the save is reported done.
        const bool synced = platform::files::MoveFileExW(
            replaced.c_str(), pending.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        const DWORD moveError = GetLastError();
        platform::files::DeleteFileW((synced ? pending : replaced).c_str());
        SetLastError(moveError);
        return synced;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The old file has its replaced name already and the new one still has its own: one
        // of them must get the target's name back.
        if (platform::files::MoveFileExW(pending.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            platform::files::DeleteFileW(replaced.c_str());
            return true;
        }
        platform::files::MoveFileExW(replaced.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    SetLastError(error);
    return false;
}

std::vector<BYTE> runningUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    std::vector<BYTE> sid;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const PSID user = reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
        if (IsValidSid(user)) {
            const auto *bytes = static_cast<const BYTE *>(user);
            sid.assign(bytes, bytes + GetLengthSid(user));
        }
    }
    CloseHandle(token);
    return sid;
}

int errnoOfWindowsError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME: // a name no file on Windows can have
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    default:
        return EIO;
    }
}

} // namespace tickets
