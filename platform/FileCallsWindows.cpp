// The Windows file calls: straight to the system.
#include "platform/FileCallsWindows.h"

namespace platform {

// A failure comes back as INVALID_HANDLE_VALUE, not as null, just as CreateFileW reports it.
HANDLE FileCalls::createFile(LPCWSTR path, DWORD access, DWORD share,
                             LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                             HANDLE model)
{
    return ::CreateFileW(path, access, share, security, disposition, flags, model);
}

BOOL FileCalls::writeFile(HANDLE file, const void *data, DWORD size, DWORD *written)
{
    return ::WriteFile(file, data, size, written, nullptr);
}

BOOL FileCalls::flushFileBuffers(HANDLE file)
{
    return ::FlushFileBuffers(file);
}

// Cuts or extends the file at its current position, so the caller has to move the file pointer
// there first.
BOOL FileCalls::setEndOfFile(HANDLE file)
{
    return ::SetEndOfFile(file);
}

BOOL FileCalls::moveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    return ::MoveFileExW(from, to, flags);
}

BOOL FileCalls::replaceFile(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags)
{
    return ::ReplaceFileW(replaced, replacement, backup, flags, nullptr, nullptr);
}

BOOL FileCalls::deleteFile(LPCWSTR path)
{
    return ::DeleteFileW(path);
}

BOOL FileCalls::createDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security)
{
    return ::CreateDirectoryW(path, security);
}

namespace files {

// The functions of files bear the Win32 names, so code inside this namespace needs a leading :: to
// reach the system itself.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE model)
{
    return fileCalls().createFile(path, access, share, security, disposition, flags, model);
}

BOOL WriteFile(HANDLE file, const void *data, DWORD size, DWORD *written, LPOVERLAPPED overlapped)
{
    // Overlapped writes name their own offset and are handed over as they are.
    const qint64 piece = writePiece();
    // This path goes round both fileCalls() and the piece limit. A bare WriteFile here would call
    // this function again.
    if (overlapped)
        return ::WriteFile(file, data, size, written, overlapped);
    if (piece <= 0 || size <= DWORD(piece))
        return fileCalls().writeFile(file, data, size, written);
    const char *bytes = static_cast<const char *>(data);
    DWORD done = 0;
    while (done < size) {
        const DWORD part = qMin<DWORD>(size - done, DWORD(piece));
        DWORD took = 0;
        // Only a failure of the first part gives FALSE. With a size of 10 and a piece of 4, a
        // failure of the third part gives TRUE and 8 in *written, so callers must compare *written
        // with size.
        if (!fileCalls().writeFile(file, bytes + done, part, &took)) {
            if (done == 0)
                return FALSE;
            break;
        }
        done += took;
        // A short part ends the loop with what is done so far; the caller decides whether to go
        // on.
        if (took < part)
            break;
    }
    *written = done;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    return fileCalls().flushFileBuffers(file);
}

BOOL SetEndOfFile(HANDLE file)
{
    return fileCalls().setEndOfFile(file);
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    return fileCalls().moveFileEx(from, to, flags);
}

BOOL ReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                  LPVOID exclude, LPVOID reserved)
{
    // FileCalls::replaceFile has no parameters for these two, so a value is refused here rather
    // than silently dropped.
    if (exclude || reserved) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return fileCalls().replaceFile(replaced, replacement, backup, flags);
}

BOOL DeleteFileW(LPCWSTR path)
{
    return fileCalls().deleteFile(path);
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security)
{
    return fileCalls().createDirectory(path, security);
}

} // namespace files
} // namespace platform
