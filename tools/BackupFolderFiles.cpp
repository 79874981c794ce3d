// The backup folder made and reached the same way on every system: one level only, looked at
// again when it was made meanwhile, and every failure told by the error number its messages
// name.
#include "tools/BackupFolder.h"

#include "BackupFolderFilesNative.h"

#include <cerrno>

namespace tools {

int backupfiles::errorOf(Found found, int error)
{
    switch (found) {
    case Found::Folder:
        return 0;
    case Found::NotAFolder:
        return ENOTDIR;
    case Found::Missing:
        return ENOENT;
    case Found::LinkRefused:
        return EPERM;
    case Found::Unreachable:
        break;
    }
    return error;
}

BackupFolder::Prepared BackupFolder::prepare(const QString &folder, uid_t owner, gid_t group,
                                             int *error)
{
    using backupfiles::Found;
    int lookError = 0;
    Found found = backupfiles::lookAt(folder, &lookError);
    if (found == Found::Folder)
        return Prepared::Existed;
    if (found != Found::Missing) {
        *error = backupfiles::errorOf(found, lookError);
        return Prepared::Failed;
    }
    // One level only: a mistyped path fails rather than making folders nobody looks in.
    *error = backupfiles::makeFolder(folder, owner, group);
    if (*error == 0)
        return Prepared::Made;
    if (*error != EEXIST)
        return Prepared::Failed;
    // Made meanwhile, or a name that leads nowhere (a dangling link): ENOENT.
    found = backupfiles::lookAt(folder, &lookError);
    if (found == Found::Folder)
        return Prepared::Existed;
    *error = backupfiles::errorOf(found, lookError);
    return Prepared::Failed;
}

void BackupFolder::openFolder()
{
    const backupfiles::Found found = reachFolder(&m_folderError);
    m_linkRefused = found == backupfiles::Found::LinkRefused;
    m_folderError = backupfiles::errorOf(found, m_folderError);
}

} // namespace tools
