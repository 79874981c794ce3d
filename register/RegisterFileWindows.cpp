// Reading and writing the register file on Windows. A save writes the new register complete
// and flushed to a file of its own beside base.dat, then puts it in base.dat's place in one
// step: ReplaceFileW, which keeps the old file's attributes, access list and streams, or
// MoveFileExW when there is no register yet. Killed midway, a save leaves the old register
// or the new one, complete, as the next open or save finds it. The rules for refusing saves
// are those of the POSIX build.
#include "register/RegisterFile.h"

#include "register/RecordReader.h"
#include "register/RegisterEncoder.h"
#include "register/RegisterLock.h"
#include "register/TicketRecord.h"

#include <QDir>

#include <windows.h>

namespace tickets {
namespace {

class Handle
{
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~Handle() { close(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    HANDLE get() const { return m_handle; }
    bool isValid() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Closes now and says whether the system took it without an error.
    bool close()
    {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != 0;
    }

private:
    HANDLE m_handle;
};

// The full path of the name in the working folder of this moment: ReplaceFileW of some
// systems (wine's) takes full paths only.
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

// The name of a new register until it takes base.dat's place, and of the old one while it
// is being replaced; the next open removes what a killed save left under them.
std::wstring pendingPath(const std::wstring &registerPath)
{
    return registerPath + L".tolvik-new";
}
std::wstring replacedPath(const std::wstring &registerPath)
{
    return registerPath + L".tolvik-old";
}

bool exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Finishes or undoes what a save killed midway left. ReplaceFileW renames the old register
// to its replaced name before it gives the new one the register's name, so a kill between
// the two leaves no register: the new one, flushed before the replace began, then takes
// its place. A new one without an old one beside it is from a first save killed while
// writing: there was no register before it, and there is none after.
void finishInterruptedSave(const std::wstring &registerPath)
{
    const std::wstring pending = pendingPath(registerPath);
    const std::wstring replaced = replacedPath(registerPath);
    if (!exists(registerPath) && exists(replaced)) {
        const std::wstring &latest = exists(pending) ? pending : replaced;
        MoveFileExW(latest.c_str(), registerPath.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    if (exists(registerPath) || !exists(replaced)) {
        DeleteFileW(pending.c_str());
        DeleteFileW(replaced.c_str());
    }
}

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

// Opens the register for reading and writing, as both operations need; others may go on
// reading, writing, replacing or deleting it meanwhile, as the backup and ReplaceFileW do.
HANDLE openRegister(const std::wstring &path)
{
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool writeAll(HANDLE file, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD piece = DWORD(qMin<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, piece, &written, nullptr) || written == 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Writes the whole new register to its own file and flushes it to the disk.
bool writePending(const std::wstring &path, RegisterEncoder &encoder)
{
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isValid())
        return false;
    QByteArray chunk;
    while (encoder.appendTo(chunk, kRecordsPerChunk)) {
        if (!writeAll(file.get(), chunk))
            return false;
        chunk.resize(0);
    }
    return FlushFileBuffers(file.get()) && file.close();
}

// Puts the written pending file in the register's place. ReplaceFileW is given a name for
// the old file: without one it may make a temporary file of its own that a failure leaves
// behind.
bool putInPlace(const std::wstring &registerPath, const std::wstring &pending, bool replacing)
{
    if (!replacing)
        return MoveFileExW(pending.c_str(), registerPath.c_str(), MOVEFILE_WRITE_THROUGH);
    const std::wstring replaced = replacedPath(registerPath);
    DeleteFileW(replaced.c_str());
    if (ReplaceFileW(registerPath.c_str(), pending.c_str(), replaced.c_str(), 0, nullptr,
                     nullptr)) {
        DeleteFileW(replaced.c_str());
        return true;
    }
    if (GetLastError() != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        return false;
    // The old register has its new name already and the new one still has its own: one of
    // them must get the register's name back.
    if (MoveFileExW(pending.c_str(), registerPath.c_str(), MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(replaced.c_str());
        return true;
    }
    MoveFileExW(replaced.c_str(), registerPath.c_str(), MOVEFILE_WRITE_THROUGH);
    return false;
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
    finishInterruptedSave(path);
    const Found found = find(path);
    if (found == Found::NotARegister || found == Found::Unreachable)
        return false;
    const bool replacing = found == Found::File;
    if (replacing) {
        if (m_refusal.refused())
            return false;
        // The user must be allowed to write the register itself, not only its folder.
        Handle existing(openRegister(path));
        if (!existing.isValid())
            return false;
    }
    const std::wstring pending = pendingPath(path);
    RegisterEncoder encoder(table, vars);
    if (!writePending(pending, encoder) || !putInPlace(path, pending, replacing)) {
        DeleteFileW(pending.c_str());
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
    finishInterruptedSave(path);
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
    Handle file(openRegister(path));
    if (!file.isValid())
        return failed(false);
    const bool read = readRecords(file.get(), table, vars);
    if (!file.close() || !read)
        return failed(true);
    m_refusal.inStep();
    return OpenResult::Opened;
}

} // namespace tickets
