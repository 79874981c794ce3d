// Reading and writing the register file on POSIX systems, where base.dat really is, through
// the descriptor of its folder, never through a path made from the folder's name. A save
// renames a new file over the register where that keeps the file as it was, and otherwise
// rewrites the old file in place.
#include "RegisterFileNative.h"

#include "register/RecordReader.h"
#include "register/RegisterWrites.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tickets::registercalls {

// A killed save leaves the old register or the new one under the register's name, and at
// most files of other names beside it, which the next open removes.
void finishKilledSave(const QString &) { }

void removeKilledSaveFiles(const RegisterPlace &place)
{
    removeLeftovers(place);
}

FileDescriptor openRegister(const RegisterPlace &place, const QString &)
{
    FileDescriptor file(::openat(place.folder(), place.name().constData(),
                                 O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    if (!file.isValid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_dev != place.status().st_dev || status.st_ino != place.status().st_ino)
        return {};
    return file;
}

bool readRecords(int file, TicketTable &table, ProgramVariables &vars)
{
    struct stat status;
    if (::fstat(file, &status) != 0)
        return false;
    const auto read = [file](char *into, qsizetype room) -> qint64 {
        for (;;) {
            const ssize_t got = ::read(file, into, size_t(room));
            if (got >= 0 || errno != EINTR)
                return got;
        }
    };
    return readRegisterFile(read, status.st_size, table, vars);
}

Saved saveNew(const RegisterPlace &place, const QString &, RegisterEncoder &encoder,
              RegisterLock *lock)
{
    switch (replaceRegister(place, -1, encoder, lock)) {
    case ReplaceResult::Replaced:
        return Saved::Done;
    case ReplaceResult::ReplacedUnsynced:
        return Saved::DoneUnsynced;
    case ReplaceResult::Failed:
    case ReplaceResult::CannotKeepFile:
        break;
    }
    return Saved::Failed;
}

// A file with other links, or in a folder that cannot be synced, is rewritten in place: a new
// file would not be the one those names lead to, or its name might not survive a power cut.
bool saveOver(const RegisterPlace &place, const QString &, FileDescriptor file,
              const TicketTable &table, const ProgramVariables &vars, RegisterLock *lock)
{
    if (place.status().st_nlink == 1 && place.folderSyncable()) {
        RegisterEncoder encoder(table, vars);
        switch (replaceRegister(place, file.get(), encoder, lock)) {
        case ReplaceResult::Replaced:
            return true;
        case ReplaceResult::ReplacedUnsynced:
        case ReplaceResult::Failed:
            return false;
        case ReplaceResult::CannotKeepFile:
            break;
        }
    }
    // A copy being read waits for the write, and the write for the copy; a file system
    // without such locks is still written.
    constexpr int kWaitForCopyMilliseconds = 5000;
    const ContentsLock writing = lockRegisterContents(file.get(), true, kWaitForCopyMilliseconds);
    if (writing == ContentsLock::Busy || writing == ContentsLock::Failed)
        return false;
    return writeRegisterInPlace(file.get(), RegisterEncoder(table, vars).all()) && file.close();
}

} // namespace tickets::registercalls
