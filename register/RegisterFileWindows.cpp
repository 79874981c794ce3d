// Reading and writing the register file on Windows. A save writes the new register complete
// and flushed to a file of its own beside base.dat, then puts it in base.dat's place in one
// step: ReplaceFileW, which keeps the old file's attributes, access list and streams, or
// MoveFileExW when there is no register yet. Killed midway, a save leaves the old register
// or the new one, complete, as the next open or save finds it. The rules for refusing saves
// are those of the POSIX build.
#include "register/RegisterFile.h"

#include "platform/FileCallsWindows.h"

#include "register/NativeFile.h"
#include "register/RecordReader.h"
#include "register/RegisterEncoder.h"
#include "register/RegisterLock.h"
#include "register/RegisterPlace.h"
#include "register/TicketRecord.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tickets {
namespace {

enum class Found { File, Missing, NotARegister, Unreachable };

Found find(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // A missing folder on the way is no place for a register; a missing file is.
        return GetLastError() == ERROR_FILE_NOT_FOUND ? Found::Missing : Found::Unreachable;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return Found::NotARegister;
    return Found::File;
}

// Opens the register for reading and writing, as both operations need.
HANDLE openRegister(const std::wstring &path)
{
    return openShared(path, GENERIC_READ | GENERIC_WRITE);
}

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

bool readRecords(HANDLE file, TicketTable &table, ProgramVariables &vars)
{
    LARGE_INTEGER size;
    // A register longer than the table can hold is refused before anything is read.
    if (!GetFileSizeEx(file, &size) || size.QuadPart > kLargestRegister)
        return false;
    const auto read = [file](char *into, qsizetype room) -> qint64 {
        DWORD got = 0;
        return ReadFile(file, into, DWORD(room), &got, nullptr) ? qint64(got) : -1;
    };
    return readRegisterFile(read, size.QuadPart, table, vars);
}

} // namespace

RegisterFile::RegisterFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

bool RegisterFile::save(const TicketTable &table, const ProgramVariables &vars)
{
    if (m_lock && !m_lock->held())
        return false;
    const std::wstring path = nativePath(m_fileName);
    finishInterruptedReplace(path);
    const Found found = find(path);
    if (found == Found::NotARegister || found == Found::Unreachable)
        return false;
    const bool replacing = found == Found::File;
    if (replacing) {
        if (m_refusal.refused())
            return false;
        // The user must be allowed to write the register itself, not only its folder.
        NativeHandle existing(openRegister(path));
        if (!existing.isValid())
            return false;
        // The file may have been replaced since the last save, by hand or by another program
        // that may still hold it.
        if (m_lock && !m_lock->holdRegisterFile(RegisterPlace::findPath(m_fileName.toUtf8())))
            return false;
    }
    RegisterEncoder encoder(table, vars);
    const bool written = writePending(path, encoder, m_lock);
    const bool placed = written && putInPlace(path, replacing);
    if (m_lock)
        m_lock->newFileRenamed(placed);
    if (!placed) {
        platform::files::DeleteFileW(pendingPath(path).c_str());
        return false;
    }
    m_refusal.inStep();
    return true;
}

RegisterFile::OpenResult RegisterFile::open(TicketTable &table, ProgramVariables &vars)
{
    m_refusal.opening();
    const auto failed = [this](bool whileReading) {
        m_refusal.openFailed(whileReading);
        return OpenResult::Failed;
    };

    const std::wstring path = nativePath(m_fileName);
    finishInterruptedReplace(path);
    switch (find(path)) {
    case Found::Missing:
        m_refusal.inStep();
        return OpenResult::Missing;
    case Found::NotARegister:
    case Found::Unreachable:
        return failed(false);
    case Found::File:
        break;
    }
    NativeHandle file(openRegister(path));
    if (!file.isValid())
        return failed(false);
    const bool read = readRecords(file.get(), table, vars);
    if (!file.close() || !read)
        return failed(true);
    m_refusal.inStep();
    return OpenResult::Opened;
}

} // namespace tickets
