// Following base.dat to the file it names, one link at a time, through folder descriptors.
#include "register/RegisterPlace.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace tickets {
namespace {

// As many links as the system itself follows before it calls the chain a loop.
constexpr int kMostLinks = 40;

// A folder for the *at calls; a folder that may be searched but not read can still be
// reached, though not synced.
FileDescriptor openFolder(int at, const char *path, bool *syncable)
{
    FileDescriptor folder(::openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    *syncable = folder.isValid();
#ifdef O_PATH
    if (!folder.isValid() && errno == EACCES)
        folder = FileDescriptor(::openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC));
#endif
    return folder;
}

QByteArray linkTarget(int folder, const QByteArray &name)
{
    QByteArray target(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name.constData(), target.data(), target.size());
        if (length < 0)
            return {};
        if (length < target.size())
            return target.left(length);
        target.resize(target.size() * 2);
    }
}

bool namesAFolder(const QByteArray &name)
{
    return name.isEmpty() || name == "." || name == "..";
}

} // namespace

RegisterPlace RegisterPlace::find(const QByteArray &folder, const QByteArray &name)
{
    RegisterPlace place;
    place.m_folder = openFolder(AT_FDCWD, folder.isEmpty() ? "." : folder.constData(),
                                &place.m_folderSyncable);
    if (!place.m_folder.isValid())
        return place;
    place.m_name = name;
    for (int links = 0; links <= kMostLinks; ++links) {
        if (namesAFolder(place.m_name)) {
            place.m_found = Found::NotARegister;
            return place;
        }
        struct stat status;
        if (::fstatat(place.folder(), place.m_name.constData(), &status, AT_SYMLINK_NOFOLLOW)
            != 0) {
            place.m_found = errno == ENOENT ? Found::Missing : Found::Unreachable;
            return place;
        }
        if (S_ISREG(status.st_mode)) {
            place.m_status = status;
            place.m_found = Found::File;
            return place;
        }
        if (!S_ISLNK(status.st_mode)) {
            place.m_found = Found::NotARegister;
            return place;
        }
        // A link: the register is where it points, relative to the link's own folder.
        const QByteArray target = linkTarget(place.folder(), place.m_name);
        if (target.isEmpty())
            return place;
        const qsizetype slash = target.lastIndexOf('/');
        if (slash >= 0) {
            const QByteArray folderPart = slash == 0 ? QByteArray("/") : target.left(slash);
            place.m_folder
                = openFolder(place.folder(), folderPart.constData(), &place.m_folderSyncable);
            if (!place.m_folder.isValid())
                return place;
        }
        place.m_name = target.mid(slash + 1);
    }
    return place; // a loop of links
}

} // namespace tickets
