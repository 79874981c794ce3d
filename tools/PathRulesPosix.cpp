// Paths by device and inode, and by the register's walk of links.
#include "PathRulesNative.h"

#include "register/RegisterPlace.h"
#include "tools/FileName.h"
#include "tools/PathRules.h"

#include <sys/stat.h>

namespace tools {

using tickets::RegisterPlace;

std::optional<paths::FileIdentity> paths::identityOf(const QString &path)
{
    struct stat status;
    // stat() follows links, so two names of one file give the same pair. When it fails there is no
    // identity, and sameFile() answers false even for a path compared with itself.
    if (::stat(fileNameBytes(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity {quint64(status.st_dev), quint64(status.st_ino)};
}

paths::Found paths::whatIsAt(const QString &path)
{
    switch (RegisterPlace::findPath(fileNameBytes(path)).found()) {
    case RegisterPlace::Found::Missing:
        return Found::Missing;
    case RegisterPlace::Found::NotARegister:
        return Found::NoFile;
    case RegisterPlace::Found::File:
        return Found::File;
    // Neither outcome proves the name absent, so both end as Unknown, which mayBeRegister() counts
    // as a possible register.
    case RegisterPlace::Found::Unreachable:
    case RegisterPlace::Found::LinkRefused:
        break;
    }
    return Found::Unknown;
}

bool isFolder(const QString &path)
{
    struct stat status;
    return ::stat(fileNameBytes(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool linkRefusedOnTheWay(const QString &folder)
{
    // The added slash has the walk take the path as a folder, as PendingFile::openFolder() does. A
    // missing or unreachable folder gives false here.
    return RegisterPlace::findPath(fileNameBytes(folder) + '/').found()
        == RegisterPlace::Found::LinkRefused;
}

} // namespace tools
