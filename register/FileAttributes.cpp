// Owner, group, extended attributes and mode carried over from one open file to another.
#include "register/FileAttributes.h"

#include "platform/FileCallsPosix.h"

#include <QByteArray>
#include <QList>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__) || defined(__APPLE__)
#include <sys/xattr.h>
#define TOLVIK_HAVE_XATTR 1
#endif

namespace tickets {
namespace {

#ifdef TOLVIK_HAVE_XATTR
#if defined(__APPLE__)
ssize_t listAttributes(int file, char *names, size_t size)
{
    return ::flistxattr(file, names, size, 0);
}
ssize_t getAttribute(int file, const char *name, void *value, size_t size)
{
    return ::fgetxattr(file, name, value, size, 0, 0);
}
int setAttribute(int file, const char *name, const void *value, size_t size)
{
    return ::fsetxattr(file, name, value, size, 0, 0);
}
int removeAttribute(int file, const char *name)
{
    return ::fremovexattr(file, name, 0);
}
#else
ssize_t listAttributes(int file, char *names, size_t size)
{
    return ::flistxattr(file, names, size);
}
ssize_t getAttribute(int file, const char *name, void *value, size_t size)
{
    return ::fgetxattr(file, name, value, size);
}
int setAttribute(int file, const char *name, const void *value, size_t size)
{
    return platform::files::fsetxattr(file, name, value, size, 0);
}
int removeAttribute(int file, const char *name)
{
    return platform::files::fremovexattr(file, name);
}
#endif

// The list's size is asked for first and the names are read in a second call. Names can change
// between the two, so a list that has outgrown its buffer (ERANGE) starts the round again. On
// false, errno holds the reason.
bool attributeNames(int file, QList<QByteArray> *names)
{
    for (;;) {
        const ssize_t size = listAttributes(file, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP; // a file system without them: there are none to keep
        QByteArray list(size, Qt::Uninitialized);
        // With a size of 0 the call would only ask for the size again, so an empty list is not
        // read.
        const ssize_t got = size ? listAttributes(file, list.data(), size_t(size)) : 0;
        if (got < 0 && errno == ERANGE)
            continue; // one was added meanwhile
        if (got < 0)
            return false;
        names->clear();
        // Each name ends in a NUL: "user.a\0user.b\0" splits into "user.a", "user.b" and an empty
        // piece, which is dropped.
        for (const QByteArray &name : list.left(got).split('\0')) {
            if (!name.isEmpty())
                names->append(name);
        }
        return true;
    }
}

// Reads in two calls as attributeNames() does, but here every error except ERANGE fails, also when
// the attribute has vanished since it was listed.
bool attributeValue(int file, const QByteArray &name, QByteArray *value)
{
    for (;;) {
        const ssize_t size = getAttribute(file, name.constData(), nullptr, 0);
        if (size < 0)
            return false;
        value->resize(size);
        const ssize_t got = size ? getAttribute(file, name.constData(), value->data(), size) : 0;
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        // The value may have shrunk between the calls; only the bytes really read are kept.
        value->resize(got);
        return true;
    }
}

// The new file gets exactly the old one's extended attributes, its access control list
// among them, and none that it came with itself (a default list of its folder).
bool copyAttributes(int from, int to)
{
    QList<QByteArray> wanted, present;
    if (!attributeNames(from, &wanted) || !attributeNames(to, &present))
        return false;
    for (const QByteArray &name : present) {
        if (!wanted.contains(name) && removeAttribute(to, name.constData()) != 0)
            return false;
    }
    QByteArray value;
    for (const QByteArray &name : wanted) {
        if (!attributeValue(from, name, &value)
            || setAttribute(to, name.constData(), value.constData(), size_t(value.size())) != 0)
            return false;
    }
    return true;
}
#else
bool copyAttributes(int, int)
{
    return true;
}
#endif

// The mask keeps the permission, set-user-ID, set-group-ID and sticky bits and leaves out the file
// type: 0100644 becomes 0644.
bool sameAccess(const struct stat &a, const struct stat &b)
{
    return a.st_uid == b.st_uid && a.st_gid == b.st_gid
        && (a.st_mode & 07777) == (b.st_mode & 07777);
}

} // namespace

// Works on open descriptors, so a rename meanwhile cannot switch files. A failure undoes nothing:
// the new file may be left with only some of the old one's properties.
bool keepFileOf(int old, int file)
{
    struct stat oldStatus, newStatus;
    if (::fstat(old, &oldStatus) != 0 || ::fstat(file, &newStatus) != 0)
        return false;
    // Skipped when both already match, so that no ownership change is requested needlessly.
    if ((newStatus.st_uid != oldStatus.st_uid || newStatus.st_gid != oldStatus.st_gid)
        && platform::files::fchown(file, oldStatus.st_uid, oldStatus.st_gid) != 0)
        return false;
    // The mode comes last because a change of owner can clear the set-ID bits and an access
    // control list can alter the permission bits.
    if (!copyAttributes(old, file) || platform::files::fchmod(file, oldStatus.st_mode & 07777) != 0
        || ::fstat(file, &newStatus) != 0)
        return false;
    // A system may drop a set-ID bit without reporting an error, so the result is read back. No
    // call has failed here, hence errno is set by hand.
    if (!sameAccess(newStatus, oldStatus)) {
        errno = EPERM;
        return false;
    }
    return true;
}

} // namespace tickets
