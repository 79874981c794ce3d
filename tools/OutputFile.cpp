// The kinds of file --output may name, each written the way that keeps it what it is.
#include "tools/OutputFile.h"

#include "platform/FileCallsPosix.h"

#include "register/FileDescriptor.h"
#include "register/PendingFile.h"
#include "register/RegisterPlace.h"
#include "tools/FileName.h"
#include "tools/ToolText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {
namespace {

using tickets::FileDescriptor;
using tickets::PendingFile;
using tickets::RegisterPlace;
using tickets::writeAll;

const QString kCannotWrite = QStringLiteral("Не удалось записать");

// A pipe or a device takes the bytes as they come.
bool writeInto(const RegisterPlace &place, QByteArrayView bytes, int flags, bool sync)
{
    FileDescriptor file = place.reopen(O_WRONLY | flags);
    if (!file.isValid() || !writeAll(file.get(), bytes)
        || (sync && platform::files::fsync(file.get()) != 0))
        return false;
    return file.close();
}

bool nameIsALink(const RegisterPlace &place)
{
    struct stat status;
    return ::fstatat(place.folder(), place.name().constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(status.st_mode);
}

bool replaceRegularFile(const RegisterPlace &place, const QString &path, QByteArrayView bytes,
                        QString *error)
{
    // A file that only a link of the kernel's leads to (/dev/stdout sent to a file) is what
    // the shell opened for this command, emptied by ">" or kept by ">>": the table goes at
    // its end, and nothing already in it is lost.
    if (nameIsALink(place)) {
        if (!writeInto(place, bytes, O_APPEND, false)) {
            *error = fileMessage(kCannotWrite, path, errno);
            return false;
        }
        return true;
    }
    const struct stat &old = place.status();
    // A file with other names, or whose owner or group a new file cannot be given, is
    // written in place: it stays the same file to everyone who has it.
    if (old.st_nlink == 1) {
        PendingFile out(place);
        const bool prepared = out.open(0600) && out.write(bytes);
        if (prepared && out.keepFileAt(place)) {
            if (out.commitReplace() == PendingFile::Replaced::Done)
                return true;
            *error = fileMessage(kCannotWrite, path, out.error());
            return false;
        }
        if (!prepared || (out.error() != EPERM && out.error() != EINVAL)) {
            *error = fileMessage(kCannotWrite, path, out.error());
            return false;
        }
    }
    if (!writeInto(place, bytes, O_TRUNC, true)) {
        *error = fileMessage(kCannotWrite, path, errno);
        return false;
    }
    return true;
}

} // namespace

bool writeOutput(const QString &path, QByteArrayView bytes, QString *error)
{
    const RegisterPlace place = RegisterPlace::findPath(fileNameBytes(path));
    switch (place.found()) {
    case RegisterPlace::Found::LinkRefused:
        *error = QStringLiteral("%1 %2: %3").arg(kCannotWrite, quoted(path), linkRefusedReason());
        return false;
    case RegisterPlace::Found::Unreachable:
        *error = fileMessage(kCannotWrite, path, place.error());
        return false;
    case RegisterPlace::Found::Missing: {
        PendingFile out(place);
        if (!out.open(0666) || !out.write(bytes)
            || out.commitReplace() != PendingFile::Replaced::Done) {
            *error = fileMessage(kCannotWrite, path, out.error());
            return false;
        }
        return true;
    }
    case RegisterPlace::Found::File:
        return replaceRegularFile(place, path, bytes, error);
    case RegisterPlace::Found::NotARegister:
        break;
    }
    const mode_t type = place.status().st_mode & S_IFMT;
    if (type == S_IFDIR) {
        *error = fileMessage(kCannotWrite, path, EISDIR);
        return false;
    }
    if (type != S_IFIFO && type != S_IFCHR) {
        *error = QStringLiteral("%1 %2: это не обычный файл, не канал и не символьное "
                                "устройство")
                     .arg(kCannotWrite, quoted(path));
        return false;
    }
    if (!writeInto(place, bytes, 0, false)) {
        *error = fileMessage(kCannotWrite, path, errno);
        return false;
    }
    return true;
}

} // namespace tools
