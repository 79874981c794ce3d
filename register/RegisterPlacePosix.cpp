// Following base.dat to the file it names on POSIX systems, one name and one link at a time,
// through descriptors that never follow a link on their own.
//
// Details about finding the register on POSIX systems
//
// Resolving a path in the kernel (open(2) without O_NOFOLLOW) follows every symbolic link on
// the way, whoever made it. A program that writes where the path leads, run by root or by a
// user with write access to the shop's folder, could then be led by someone else's link into
// overwriting a file that person may not write. So the path is walked here, one component at
// a time, each opened with openat(2), O_PATH and O_NOFOLLOW relative to the folder before it.
// A link is read with readlinkat(2) on its own descriptor, so the owner checked is the owner
// of the very link read, and it is followed only when RegisterPlace::linkFollowed() allows.
// Everything later, the open of the file and the rename over it, goes through the folder's
// descriptor and the final name, which is never a link: a name swapped between this walk and
// the write then makes the write fail instead of going elsewhere.
//
// The walk counts links as the kernel does (40, its MAXSYMLINKS) and fails with ELOOP past
// them. Links on /proc are the kernel's own: their owner says nothing and some lead to no
// path at all (a pipe on /dev/stdout), so they are opened as the kernel follows them.
//
// The place keeps the folder open for reading where it may be, because fsync(2) of the folder
// after a rename and the listing of leftovers both need that, and a folder that may only be
// searched is opened with O_PATH instead.
#include "register/RegisterPlace.h"

#include "platform/FileCallsPosix.h"

#include <QFile>
#include <QList>

#include <cerrno>

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tickets {
namespace {

// As many links as the system itself follows before it calls the chain a loop.
constexpr int kMostLinks = 40;
constexpr long kProcFileSystem = 0x9fa0;

// The links of /proc (/proc/self, /proc/self/fd/1, what /dev/stdout leads to) are the
// kernel's own, which no user can make or change, and some lead to no path at all (a pipe).
bool isKernelLink(int link)
{
    struct statfs system;
    return ::fstatfs(link, &system) == 0 && system.f_type == kProcFileSystem;
}

FileDescriptor duplicate(int descriptor)
{
    return FileDescriptor(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
}

QByteArray linkTarget(int link)
{
    QByteArray target(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
        if (length < 0)
            return {};
        if (length < target.size())
            return target.left(length);
        target.resize(target.size() * 2);
    }
}

} // namespace

// One walk along a path: the links it may still follow before it calls them a loop, and the
// user whose own links are always followed.
class PlaceWalk
{
public:
    // What a name comes to once its links are followed.
    struct End
    {
        RegisterPlace::Found found = RegisterPlace::Found::Unreachable;
        FileDescriptor folder; // holds name
        QByteArray name; // never a link
        FileDescriptor object; // what is there, opened only as a place (O_PATH)
        struct stat status = {};
        int error = 0;
    };

    End path(int at, const QByteArray &path);

private:
    End name(int folder, const QByteArray &name);

    static End failed(int error)
    {
        End end;
        end.error = error;
        return end;
    }

    int m_linksLeft = kMostLinks;
    const uid_t m_user = ::geteuid();
};

PlaceWalk::End PlaceWalk::name(int folder, const QByteArray &name)
{
    FileDescriptor object(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!object.isValid() && errno != ENOENT)
        return failed(errno);
    End end;
    end.folder = duplicate(folder);
    end.name = name;
    if (!end.folder.isValid())
        return failed(errno);
    if (!object.isValid()) {
        end.found = RegisterPlace::Found::Missing;
        return end;
    }
    if (::fstat(object.get(), &end.status) != 0)
        return failed(errno);
    if (!S_ISLNK(end.status.st_mode)) {
        end.found = RegisterPlace::kindOf(end.status);
        end.object = std::move(object);
        return end;
    }

    // A link: what it points at, relative to the link's own folder, is the end; the link
    // itself is read through its descriptor, so it is the link whose owner was looked at.
    if (--m_linksLeft < 0)
        return failed(ELOOP);
    if (isKernelLink(object.get())) {
        // Opened as the kernel follows it; the name stays the link, which nothing replaces
        // or opens without following it.
        end.object = FileDescriptor(::openat(folder, name.constData(), O_PATH | O_CLOEXEC));
        if (!end.object.isValid() || ::fstat(end.object.get(), &end.status) != 0)
            return failed(errno);
        end.found = RegisterPlace::kindOf(end.status);
        return end;
    }
    const QByteArray target = linkTarget(object.get());
    if (target.isEmpty())
        return failed(errno ? errno : ENOENT);
    End pointedAt = path(folder, target);
    if (pointedAt.found == RegisterPlace::Found::Unreachable
        || pointedAt.found == RegisterPlace::Found::LinkRefused)
        return pointedAt;
    const uid_t linkOwner = end.status.st_uid;
    if (!RegisterPlace::linkFollowed(linkOwner == m_user, linkOwner == 0,
                                     pointedAt.object.isValid()
                                         && pointedAt.status.st_uid == linkOwner)) {
        End refused;
        refused.found = RegisterPlace::Found::LinkRefused;
        return refused;
    }
    return pointedAt;
}

PlaceWalk::End PlaceWalk::path(int at, const QByteArray &path)
{
    if (path.isEmpty())
        return failed(ENOENT);
    FileDescriptor folder(path.startsWith('/')
                              ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                              : (at == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                                : ::fcntl(at, F_DUPFD_CLOEXEC, 0)));
    if (!folder.isValid())
        return failed(errno);
    QList<QByteArray> parts = path.split('/');
    // "a/", "a/." and "a/.." name a folder, which the last step then finds as "." in it.
    QByteArray last = parts.takeLast();
    if (last.isEmpty() || last == "..") {
        if (!last.isEmpty())
            parts.append(last);
        last = ".";
    }
    for (const QByteArray &part : std::as_const(parts)) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            folder = FileDescriptor(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!folder.isValid())
                return failed(errno);
            continue;
        }
        End step = name(folder.get(), part);
        if (step.found == RegisterPlace::Found::Unreachable
            || step.found == RegisterPlace::Found::LinkRefused)
            return step;
        if (!step.object.isValid())
            return failed(ENOENT);
        if (!S_ISDIR(step.status.st_mode))
            return failed(ENOTDIR);
        folder = std::move(step.object);
    }
    return name(folder.get(), last);
}

RegisterPlace RegisterPlace::findPath(const QByteArray &path)
{
    PlaceWalk walk;
    PlaceWalk::End end = walk.path(AT_FDCWD, path);
    RegisterPlace place;
    place.m_found = end.found;
    place.m_error = end.error;
    place.m_status = end.status;
    place.m_name = end.name;
    place.m_object = std::move(end.object);
    if (!end.folder.isValid())
        return place;
    // Read access to the folder, where it is given, lets the folder be synced and listed.
    FileDescriptor readable(::openat(end.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    place.m_folderSyncable = readable.isValid();
    place.m_folder = readable.isValid() ? std::move(readable) : std::move(end.folder);
    return place;
}

QByteArray RegisterPlace::pathBytes(const QString &path)
{
    return QFile::encodeName(path);
}

QString RegisterPlace::pathText(const QByteArray &path)
{
    return QFile::decodeName(path);
}

FileDescriptor RegisterPlace::reopen(int flags) const
{
    // The kernel's own name for the open place opens the very file it holds.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_object.get());
    FileDescriptor file(platform::files::open(self.constData(), flags | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    if (file.isValid()
        && (::fstat(file.get(), &status) != 0 || status.st_dev != m_status.st_dev
            || status.st_ino != m_status.st_ino)) {
        errno = ESTALE;
        return {};
    }
    return file;
}

} // namespace tickets
