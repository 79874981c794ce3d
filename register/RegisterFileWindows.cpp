// Reading and writing the register file on Windows. A save writes the new register complete
// and flushed to a file of its own beside base.dat, then puts it in base.dat's place in one
// step: ReplaceFileW, which keeps the old file's attributes, access list and streams, or
// MoveFileExW when there is no register yet. Killed midway, a save leaves the old register
// or the new one, complete, as the next open or save finds it.
#include "RegisterFileNative.h"

#include "platform/FileCallsWindows.h"

#include "register/NativeFile.h"
#include "register/RecordReader.h"
#include "register/TicketRecord.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tickets::registercalls {
namespace {

// Locks the new file as the register, through a descriptor of the C runtime as the lock's
// other callers give it.
bool lockNewFile(RegisterLock &lock, HANDLE file)
{
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return false;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_WRONLY);
    if (descriptor < 0) {
        CloseHandle(copy);
        return false;
    }
    const bool locked = lock.lockNewFile(descriptor);
    _close(descriptor);
    return locked;
}

// Writes the whole new register to its own file and flushes it to the disk; with a lock,
// locks it as the register before it takes the register's place.
bool writePending(const std::wstring &registerPath, RegisterEncoder &encoder, RegisterLock *lock)
{
    NativeHandle file(createPending(registerPath));
    if (!file.isValid())
        return false;
    QByteArray chunk;
    while (encoder.appendTo(chunk, kRecordsPerChunk)) {
        if (!writeWhole(file.get(), chunk))
            return false;
        chunk.resize(0);
    }
    return platform::files::FlushFileBuffers(file.get())
        && (!lock || lockNewFile(*lock, file.get())) && file.close();
}

// The pending file written and put in the register's place; the lock moves with it.
bool replace(const QString &fileName, bool replacing, RegisterEncoder &encoder, RegisterLock *lock)
{
    const std::wstring path = nativePath(fileName);
    const bool written = writePending(path, encoder, lock);
    const bool placed = written && putInPlace(path, replacing);
    if (lock)
        lock->newFileRenamed(placed);
    if (!placed)
        platform::files::DeleteFileW(pendingPath(path).c_str());
    return placed;
}

} // namespace

void finishKilledSave(const QString &fileName)
{
    finishInterruptedReplace(nativePath(fileName));
}

// finishKilledSave() leaves nothing beside the register.
void removeKilledSaveFiles(const RegisterPlace &) { }

FileDescriptor openRegister(const RegisterPlace &, const QString &fileName)
{
    return descriptorOf(openShared(nativePath(fileName), GENERIC_READ | GENERIC_WRITE), _O_RDWR);
}

bool readRecords(int file, TicketTable &table, ProgramVariables &vars)
{
    LARGE_INTEGER size;
    // A register longer than the table can hold is refused before anything is read.
    if (!GetFileSizeEx(handleOf(file), &size) || size.QuadPart > kLargestRegister)
        return false;
    const auto read = [file](char *into, qsizetype room) -> qint64 {
        DWORD got = 0;
        return ReadFile(handleOf(file), into, DWORD(room), &got, nullptr) ? qint64(got) : -1;
    };
    return readRegisterFile(read, size.QuadPart, table, vars);
}

Saved saveNew(const RegisterPlace &, const QString &fileName, RegisterEncoder &encoder,
              RegisterLock *lock)
{
    return replace(fileName, false, encoder, lock) ? Saved::Done : Saved::Failed;
}

// Windows never writes the register in place; the old file is closed before ReplaceFileW
// moves it.
bool saveOver(const RegisterPlace &, const QString &fileName, FileDescriptor file,
              const TicketTable &table, const ProgramVariables &vars, RegisterLock *lock)
{
    file.close();
    RegisterEncoder encoder(table, vars);
    return replace(fileName, true, encoder, lock);
}

} // namespace tickets::registercalls
