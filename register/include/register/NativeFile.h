// Windows file handles and the one-step replace of a file by a new one, which the register's
// saves and everything tolvik-register writes over an existing file share.
#pragma once

#include "register/FileDescriptor.h"

#include <QByteArrayView>
#include <QString>

#include <string>
#include <vector>

#include <windows.h>

namespace tickets {

class NativeHandle
{
public:
    explicit NativeHandle(HANDLE handle = INVALID_HANDLE_VALUE)
        : m_handle(handle)
    {
    }
    ~NativeHandle() { close(); }
    NativeHandle(const NativeHandle &) = delete;
    NativeHandle &operator=(const NativeHandle &) = delete;

    HANDLE get() const { return m_handle; }
    bool isValid() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Closes now and says whether the system took it without an error.
    bool close();

private:
    HANDLE m_handle;
};

// The handle behind a descriptor of the C runtime.
HANDLE handleOf(int descriptor);
// A descriptor of the C runtime that owns handle from here and closes it with itself; flags
// as for _open_osfhandle (an access mode), always binary. Invalid, with errno set, when
// handle is invalid (from GetLastError()) or no descriptor is left; the handle is then closed.
FileDescriptor descriptorOf(HANDLE handle, int flags);

// The full path of a name relative to the working folder of this moment: ReplaceFileW of
// some systems (wine's) takes full paths only.
std::wstring nativePath(const QString &name);

bool nativeExists(const std::wstring &path);

// Opens an existing file with access; others may go on reading, writing, replacing or
// deleting it meanwhile, as the program's saves, the backup and ReplaceFileW do.
HANDLE openShared(const std::wstring &path, DWORD access);

// Writes all of bytes at the file's position.
bool writeWhole(HANDLE file, QByteArrayView bytes);

// The name of a new file until it takes target's place, and of the old one while it is being
// replaced: "base.dat.tolvik-new" and "base.dat.tolvik-old".
std::wstring pendingPath(const std::wstring &target);
std::wstring replacedPath(const std::wstring &target);

// Makes the pending file of target, empty, for writing by this handle alone.
HANDLE createPending(const std::wstring &target);

// Finishes or undoes what a replace killed midway left beside target.
void finishInterruptedReplace(const std::wstring &target);

// Puts target's pending file, written and flushed, in target's place in one step:
// ReplaceFileW when replacing (it keeps the old file's attributes, access list and streams),
// MoveFileExW with MOVEFILE_WRITE_THROUGH when there is no old file; after ReplaceFileW, the
// old file's own write-through move takes the folder's changes to the disk. On failure the
// old file is as it was under its name, or the new one is in place but may not outlast a power
// cut (its folder's changes could not be written through); GetLastError() says why, and the
// pending file is left to the caller.
bool putInPlace(const std::wstring &target, bool replacing);

// The security identifier of the user running the program, its bytes; empty when it cannot be
// read.
std::vector<BYTE> runningUserSid();

// The C library's error number closest to a Windows error, for the messages that name
// errors by those numbers.
int errnoOfWindowsError(DWORD error);

} // namespace tickets
