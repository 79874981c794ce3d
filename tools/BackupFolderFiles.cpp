// The backup folder's files by POSIX calls: the folder made for its user alone, copies told
// apart from links, removed by name.
#include "tools/BackupFolder.h"

#include "platform/FileCallsPosix.h"

#include "tools/FileName.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {
namespace {

// A new folder's name is on the disk only once its parent folder is: without this, a copy
// written into the new folder and reported made could go with a power cut, folder and all.
bool syncParentOf(const QByteArray &path, int *error)
{
    QByteArray parent = path;
    while (parent.size() > 1 && parent.endsWith('/'))
        parent.chop(1);
    const qsizetype slash = parent.lastIndexOf('/');
    parent = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : parent.left(slash);
    const int folder = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder >= 0 && platform::files::fsync(folder) == 0;
    if (!synced)
        *error = errno;
    if (folder >= 0)
        ::close(folder);
    return synced;
}

} // namespace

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
    if (platform::files::mkdir(path.constData(), 0700) == 0) {
        if (syncParentOf(path, error))
            return Prepared::Made;
        ::rmdir(path.constData());
        return Prepared::Failed;
    }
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
