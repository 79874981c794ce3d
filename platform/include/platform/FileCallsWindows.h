// The Windows calls that change files and folders, and the free functions the file code calls
// them by, named and used as the system's own.
#pragma once

#include "platform/FileCalls.h"

#include <windows.h>

namespace platform {

class FileCalls
{
public:
    virtual ~FileCalls() = default;

    // Each as the Windows function of its name does it, GetLastError() included.
    virtual HANDLE createFile(LPCWSTR path, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE model);
    virtual BOOL writeFile(HANDLE file, const void *data, DWORD size, DWORD *written);
    virtual BOOL flushFileBuffers(HANDLE file);
    virtual BOOL setEndOfFile(HANDLE file);
    virtual BOOL moveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags);
    virtual BOOL replaceFile(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags);
    virtual BOOL deleteFile(LPCWSTR path);
    virtual BOOL createDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security);

    // The system's own calls.
    static FileCalls &system();
};

namespace files {

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE model);
// At most writePiece() bytes at a time: a longer write may end short, as a system's may.
BOOL WriteFile(HANDLE file, const void *data, DWORD size, DWORD *written, LPOVERLAPPED overlapped);
BOOL FlushFileBuffers(HANDLE file);
BOOL SetEndOfFile(HANDLE file);
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
BOOL ReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                  LPVOID exclude, LPVOID reserved);
BOOL DeleteFileW(LPCWSTR path);
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);

} // namespace files
} // namespace platform
