// What the backup folder needs of the system to make and reach the folder, behind one small
// interface: POSIX descriptors and the register's walk of links (BackupFolderFilesPosix.cpp),
// or Windows paths and a held handle (BackupFolderFilesWindows.cpp). The rules (when the folder
// is made, which error number each failure is) are BackupFolderFiles.cpp's; the copies'
// own calls are BackupFolder's private members, in the same native files.
#pragma once

#include <QString>

#include <sys/types.h>

namespace tools::backupfiles {

// What a path to the folder leads to.
enum class Found {
    Folder,
    NotAFolder,
    Missing,
    LinkRefused, // a link on the way that the register's link rule does not follow
    Unreachable, // the error number says why
};

// The error number that a look that found no folder stands for, as the messages name it:
// ENOENT, ENOTDIR, EPERM for a refused link, or the error of an Unreachable one.
int errorOf(Found found, int error);

// What folder leads to, every link followed; *error for Unreachable.
Found lookAt(const QString &folder, int *error);

// Makes folder, one level, for its user alone, and gives it to owner and group where root
// makes it in a folder of another owner; then syncs its name. 0, or the error number: EEXIST
// when something has the name.
int makeFolder(const QString &folder, uid_t owner, gid_t group);

} // namespace tools::backupfiles
