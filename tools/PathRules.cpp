// Paths by device and inode, and by the register's walk of links.
#include "tools/PathRules.h"

#include "register/RegisterPlace.h"
#include "tools/FileName.h"

#include <sys/stat.h>

namespace tools {

using tickets::RegisterPlace;

// Answers questions about paths from the file system, not from their spelling. Since stat()
// follows symbolic links, a link and its target count as one file here, as do two hard links; if
// either path cannot be examined, the answer is false.
bool sameFile(const QString &a, const QString &b)
{
    struct stat first, second;
    return ::stat(fileNameBytes(a).constData(), &first) == 0
        && ::stat(fileNameBytes(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

bool isFolder(const QString &path)
{
    struct stat status;
    return ::stat(fileNameBytes(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool linkRefusedOnTheWay(const QString &folder)
{
    return RegisterPlace::findPath(fileNameBytes(folder) + '/').found()
        == RegisterPlace::Found::LinkRefused;
}

bool mayBeRegister(const QString &path)
{
    const RegisterPlace::Found found = RegisterPlace::findPath(fileNameBytes(path)).found();
    // Errs towards yes: a refused link or an unreachable path counts too.
    return found != RegisterPlace::Found::Missing && found != RegisterPlace::Found::NotARegister;
}

} // namespace tools
