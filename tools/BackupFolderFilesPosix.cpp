// The backup folder's files by POSIX calls: the folder reached once by the link rule and then
// only by its descriptor, made for its user alone (and given to its owner where root makes
// it), copies told apart from links, listed, read and removed relative to it.
#include "BackupFolderFilesNative.h"

#include "platform/FileCallsPosix.h"
#include "register/PendingFile.h"
#include "register/RegisterPlace.h"
#include "tools/BackupFolder.h"
#include "tools/FileName.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {
namespace {

using tickets::FileDescriptor;
using tickets::RegisterPlace;

using backupfiles::Found;

// What the register's walk of links found, as a folder.
Found foundAt(const RegisterPlace &place)
{
    switch (place.found()) {
    case RegisterPlace::Found::LinkRefused:
        return Found::LinkRefused;
    case RegisterPlace::Found::Unreachable:
        return Found::Unreachable;
    case RegisterPlace::Found::Missing:
        return Found::Missing;
    case RegisterPlace::Found::NotARegister:
        if (S_ISDIR(place.status().st_mode))
            return Found::Folder;
        break;
    case RegisterPlace::Found::File:
        break;
    }
    return Found::NotAFolder;
}

// The folder just made as name in parent, and only that one: opened without following a
// link, and the same folder, of this user, that the name led to right after it was made.
FileDescriptor openMadeFolder(int parent, const QByteArray &name, const struct stat &made)
{
    FileDescriptor folder(
        ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if (!folder.isValid() || ::fstat(folder.get(), &status) != 0 || status.st_dev != made.st_dev
        || status.st_ino != made.st_ino || status.st_uid != ::geteuid())
        return {};
    return folder;
}

// Root's folder in the folder of another owner goes to the register's owner, as the lock
// file does; by the descriptor of the very folder made, never by its name.
void giveMadeFolderAway(int parent, const QByteArray &name, uid_t owner, gid_t group)
{
    struct stat parentStatus, made;
    if (::geteuid() != 0 || ::fstat(parent, &parentStatus) != 0 || parentStatus.st_uid == 0
        || owner == uid_t(-1))
        return;
    if (::fstatat(parent, name.constData(), &made, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    const FileDescriptor folder = openMadeFolder(parent, name, made);
    // Root keeps it where this fails: only the user's own backups are then refused. fsync()
    // of the folder makes its new owner durable, and the parent's fsync() its name.
    if (folder.isValid() && platform::files::fchown(folder.get(), owner, group) == 0)
        platform::files::fsync(folder.get());
}

} // namespace

backupfiles::Found backupfiles::lookAt(const QString &folder, int *error)
{
    struct stat info;
    if (::stat(fileNameBytes(folder).constData(), &info) == 0)
        return S_ISDIR(info.st_mode) ? Found::Folder : Found::NotAFolder;
    if (errno == ENOENT)
        return Found::Missing;
    *error = errno;
    return Found::Unreachable;
}

// The parent is reached by the link rule and the folder made in it by its descriptor.
int backupfiles::makeFolder(const QString &folder, uid_t owner, gid_t group)
{
    QByteArray trimmed = fileNameBytes(folder);
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    const QByteArray name = trimmed.mid(slash + 1);
    const QByteArray parentPath
        = slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : trimmed.left(slash));
    const RegisterPlace parent = RegisterPlace::findPath(parentPath + '/');
    if (const Found found = foundAt(parent); found != Found::Folder)
        return errorOf(found, parent.error());
    if (platform::files::mkdirat(parent.folder(), name.constData(), 0700) != 0)
        return errno;
    giveMadeFolderAway(parent.folder(), name, owner, group);
    // A new folder's name is on the disk only once its parent is synced: without this, a copy
    // written into it and reported made could be lost in a power cut, folder and all.
    if (parent.folderSyncable() && platform::files::fsync(parent.folder()) == 0)
        return 0;
    const int error = parent.folderSyncable() ? errno : EBADF;
    ::unlinkat(parent.folder(), name.constData(), AT_REMOVEDIR);
    return error;
}

backupfiles::Found BackupFolder::reachFolder(int *error)
{
    auto place
        = std::make_unique<RegisterPlace>(RegisterPlace::findPath(fileNameBytes(m_folder) + '/'));
    const backupfiles::Found found = foundAt(*place);
    *error = place->error();
    if (found == backupfiles::Found::Folder)
        m_place = std::move(place);
    return found;
}

QStringList BackupFolder::plainFileNames() const
{
    QStringList names;
    if (!m_place)
        return names;
    // fdopendir() takes over the descriptor it is given, and closedir() closes it: the listing
    // gets a descriptor of its own for the same folder.
    const int listed = ::openat(m_place->folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *folder = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!folder) {
        if (listed >= 0)
            ::close(listed);
        return names;
    }
    while (const dirent *entry = ::readdir(folder)) {
        struct stat status;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        if (::fstatat(m_place->folder(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(status.st_mode))
            names << textOfFileName(entry->d_name);
    }
    ::closedir(folder);
    return names;
}

int BackupFolder::openCopy(const QString &name) const
{
    if (!m_place)
        return -1;
    return ::openat(m_place->folder(), fileNameBytes(name).constData(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

int BackupFolder::removeFile(const QString &name) const
{
    if (!m_place)
        return m_folderError;
    return platform::files::unlinkat(m_place->folder(), fileNameBytes(name).constData(), 0) == 0
        ? 0
        : errno;
}

std::unique_ptr<tickets::PendingFile> BackupFolder::newCopy(const QString &name) const
{
    auto copy = std::make_unique<tickets::PendingFile>(*m_place);
    copy->setFinalName(fileNameBytes(name));
    return copy;
}

bool BackupFolder::givesCopiesAway() const
{
    struct stat status;
    return m_place && ::geteuid() == 0 && ::fstat(m_place->folder(), &status) == 0
        && status.st_uid != 0;
}

// A copy being written has no name until it is whole: a killed one leaves nothing.
void BackupFolder::removeKilledCopies() const { }

} // namespace tools
