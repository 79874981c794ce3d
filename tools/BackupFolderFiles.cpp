// The backup folder's files by POSIX calls: the folder made for its user alone, copies told
// apart from links, removed by name.
#include "tools/BackupFolder.h"

#include "platform/FileCallsPosix.h"

#include "tools/FileName.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

BackupFolder::Prepared BackupFolder::prepare(const QString &folder, int *error)
{
    const QByteArray path = fileNameBytes(folder);
    struct stat info;
    if (::stat(path.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return Prepared::Existed;
        *error = ENOTDIR;
        return Prepared::Failed;
    }
    if (errno != ENOENT) {
        *error = errno;
        return Prepared::Failed;
    }
    // One level only: a mistyped path fails rather than making folders nobody looks in.
    if (platform::files::mkdir(path.constData(), 0700) == 0)
        return Prepared::Made;
    *error = errno;
    if (*error == EEXIST) {
        // Made meanwhile, or a name that leads nowhere (a dangling link).
        if (::stat(path.constData(), &info) != 0)
            *error = errno;
        else if (S_ISDIR(info.st_mode))
            return Prepared::Existed;
        else
            *error = ENOTDIR;
    }
    return Prepared::Failed;
}

bool BackupFolder::isPlainFile(const QString &path)
{
    struct stat info;
    return ::lstat(fileNameBytes(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// A copy being written has no name until it is whole: a killed one leaves nothing.
void BackupFolder::removeKilledCopies() const { }

int BackupFolder::removeFile(const QString &path)
{
    return platform::files::unlink(fileNameBytes(path).constData()) == 0 ? 0 : errno;
}

} // namespace tools
