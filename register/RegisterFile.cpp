// Reading and writing the register file where base.dat really is, through the descriptor
// of its folder, never through a path made from the folder's name.
#include "register/RegisterFile.h"

#include "register/FileDescriptor.h"
#include "register/RecordReader.h"
#include "register/RegisterEncoder.h"
#include "register/RegisterLock.h"
#include "register/RegisterPlace.h"
#include "register/RegisterWrites.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tickets {
namespace {

// Opens the register found at the place for reading and writing, as both operations need;
// never blocks, and never opens what has turned into something other than that file.
FileDescriptor openRegister(const RegisterPlace &place)
{
    FileDescriptor file(::openat(place.folder(), place.name().constData(),
                                 O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    if (!file.isValid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_dev != place.status().st_dev || status.st_ino != place.status().st_ino)
        return {};
    return file;
}

// Reads the whole file into the table.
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

} // namespace

RegisterFile::RegisterFile(QString fileName)
    : m_fileName(std::move(fileName))
{
    const QByteArray bytes = QFile::encodeName(m_fileName);
    const qsizetype slash = bytes.lastIndexOf('/');
    if (slash >= 0)
        m_folder = slash == 0 ? QByteArray("/") : bytes.left(slash);
    m_name = bytes.mid(slash + 1);
}

bool RegisterFile::save(const TicketTable &table, const ProgramVariables &vars)
{
    if (m_lock && !m_lock->held())
        return false;
    const RegisterPlace place = RegisterPlace::find(m_folder, m_name);
    if (place.found() == RegisterPlace::Found::Missing) {
        // Nothing there to keep, whatever the last open found: the table is the register.
        RegisterEncoder encoder(table, vars);
        const ReplaceResult result = replaceRegister(place, -1, encoder, m_lock);
        if (result == ReplaceResult::Failed)
            return false;
        m_refusal.inStep();
        return result == ReplaceResult::Replaced;
    }
    if (place.found() != RegisterPlace::Found::File || m_refusal.refused())
        return false;
    // The user must be allowed to write the register itself, not only its folder.
    FileDescriptor file = openRegister(place);
    if (!file.isValid())
        return false;
    // The file may have been replaced since the last save, by hand or by another program that
    // may still hold it.
    if (m_lock && !m_lock->holdRegisterFile(place))
        return false;

    if (place.status().st_nlink == 1 && place.folderSyncable()) {
        RegisterEncoder encoder(table, vars);
        switch (replaceRegister(place, file.get(), encoder, m_lock)) {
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

RegisterFile::OpenResult RegisterFile::open(TicketTable &table, ProgramVariables &vars)
{
    m_refusal.opening();
    const auto failed = [this](bool whileReading) {
        m_refusal.openFailed(whileReading);
        return OpenResult::Failed;
    };

    const RegisterPlace place = RegisterPlace::find(m_folder, m_name);
    switch (place.found()) {
    case RegisterPlace::Found::Missing:
        removeLeftovers(place);
        m_refusal.inStep();
        return OpenResult::Missing;
    case RegisterPlace::Found::NotARegister:
    case RegisterPlace::Found::Unreachable:
    case RegisterPlace::Found::LinkRefused:
        return failed(false);
    case RegisterPlace::Found::File:
        break;
    }
    removeLeftovers(place);
    FileDescriptor file = openRegister(place);
    if (!file.isValid())
        return failed(false);
    const bool read = readRecords(file.get(), table, vars);
    if (!file.close() || !read)
        return failed(true);
    m_refusal.inStep();
    return OpenResult::Opened;
}

} // namespace tickets
