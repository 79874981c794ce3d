// Recording POSIX file calls: each call is made first, and what it did is then learnt from
// the descriptors and names it was given, by inode, so that a name taken by another file or
// a file known under two names is what it is.
#include "PosixRecorder.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace crash {
namespace {

// Uses the two-step form of the xattr calls: a call without a buffer gives the size needed, the
// second fills a buffer of that size. A descriptor that fails the first call gives the same empty
// map as a file with no extended attributes.
QMap<QByteArray, QByteArray> extendedOf(int file)
{
    QMap<QByteArray, QByteArray> attributes;
    const ssize_t size = ::flistxattr(file, nullptr, 0);
    if (size <= 0)
        return attributes;
    QByteArray names(size, '\0');
    const ssize_t got = ::flistxattr(file, names.data(), size_t(size));
    // The list holds names back to back, each ended by a zero byte: "user.a\0user.b\0" splits into
    // two names and an empty rest, which is skipped below. When the second call fails, got is -1
    // and the list is cut to nothing.
    for (const QByteArray &name : names.left(qMax<ssize_t>(got, 0)).split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t length = ::fgetxattr(file, name.constData(), nullptr, 0);
        // A length of -1 or 0 leaves the value empty, and the name is still kept in the map.
        QByteArray value(qMax<ssize_t>(length, 0), '\0');
        if (length > 0)
            value.resize(qMax<ssize_t>(
                ::fgetxattr(file, name.constData(), value.data(), size_t(length)), 0));
        attributes.insert(name, value);
    }
    return attributes;
}

} // namespace

// Takes all the attributes from an open descriptor, so the file needs no name at that moment. When
// fstat fails the result is all zeros, which a caller can't tell from a file of owner 0, group 0
// and mode 0.
Attributes attributesOf(int file)
{
    struct stat status;
    Attributes attributes;
    if (::fstat(file, &status) != 0)
        return attributes;
    attributes.owner = status.st_uid;
    attributes.group = status.st_gid;
    // Drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100644
    // becomes 0644.
    attributes.mode = status.st_mode & 07777;
    attributes.extended = extendedOf(file);
    return attributes;
}

// Reads the tree under root into the history first and installs the recorder last, so the first
// call that arrives finds the nodes of the files already there. If root can't be examined, m_nodes
// stays empty, no folder or file is recognised, and no file call is recorded.
PosixRecorder::PosixRecorder(const QString &root, qint64 piece)
{
    const QByteArray path = QFile::encodeName(QDir(root).absolutePath());
    struct stat status;
    if (::stat(path.constData(), &status) == 0) {
        m_device = status.st_dev;
        m_nodes.insert(status.st_ino, History::root());
        scan(path, History::root());
    }
    platform::setWritePiece(piece);
    platform::installFileCalls(this);
}

// Takes the recorder out of use before its members go, so that no later file call reaches a
// destroyed object, and sets the write piece back to 0.
PosixRecorder::~PosixRecorder()
{
    platform::installFileCalls(nullptr);
    platform::setWritePiece(0);
}

// Takes the same lock as the file calls, so the report gets one definite place among them in the
// history.
void PosixRecorder::reported()
{
    QMutexLocker locker(&m_mutex);
    m_history.reported();
}

// Walks one folder and then, by recursion, those below it, entering each node in the history and
// its inode in m_nodes. It calls the system directly, so nothing it does is recorded as a call of
// the command.
void PosixRecorder::scan(const QByteArray &path, Node folder)
{
    DIR *entries = ::opendir(path.constData());
    if (!entries)
        return;
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(entries);
    // readdir promises no order. Sorting adds the names in the same order for the same tree, which
    // also settles which name of a hard-linked file is met first and brings in its bytes.
    std::sort(names.begin(), names.end());
    for (const QByteArray &name : names) {
        const QByteArray below = path + '/' + name;
        struct stat status;
        // lstat does not follow a symbolic link, so a link is neither folder nor regular file here
        // and is left out; the walk can't leave the tree or loop through one.
        if (::lstat(below.constData(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            const Node node = m_history.addFolder(folder, name);
            m_nodes.insert(status.st_ino, node);
            scan(below, node);
        } else if (S_ISREG(status.st_mode)) {
            // An inode met before is a second name of the same file: it gets the name alone, so
            // that a write through either name changes one node.
            if (const auto known = nodeOf(status)) {
                m_history.addName(folder, name, *known);
                continue;
            }
            QFile file(QFile::decodeName(below));
            const int descriptor = ::open(below.constData(), O_RDONLY | O_CLOEXEC);
            if (descriptor < 0 || !file.open(descriptor, QIODevice::ReadOnly)) {
                if (descriptor >= 0)
                    ::close(descriptor);
                continue;
            }
            const QByteArray bytes = file.readAll();
            const Attributes attributes = attributesOf(descriptor);
            // A QFile opened on a descriptor does not close it by default, so the descriptor is
            // closed separately, after attributesOf has used it.
            file.close();
            ::close(descriptor);
            m_nodes.insert(status.st_ino, m_history.addFile(folder, name, bytes, attributes));
        }
    }
}

// Inode numbers are unique only within one file system, so a file on another device is rejected
// before the lookup; otherwise it could be taken for a node with the same number.
std::optional<History::Node> PosixRecorder::nodeOf(const struct stat &status) const
{
    if (status.st_dev != m_device)
        return std::nullopt;
    const auto found = m_nodes.constFind(status.st_ino);
    if (found == m_nodes.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<History::Node> PosixRecorder::nodeOfDescriptor(int file) const
{
    struct stat status;
    if (::fstat(file, &status) != 0)
        return std::nullopt;
    return nodeOf(status);
}

// Splits a name as the *at calls take it into the node of its parent folder and its last part:
// "backups/a.dat" gives the node of "backups" and "a.dat". Only the parent is looked up, so this
// works for a name that is already gone, as after an unlink or a rename. Nothing is returned when
// the parent is not a recorded folder, though last is set even then.
std::optional<History::Node> PosixRecorder::folderOf(int folder, const char *name,
                                                     QByteArray *last) const
{
    const QByteArray path(name);
    const qsizetype slash = path.lastIndexOf('/');
    *last = path.mid(slash + 1);
    struct stat status;
    // Without a slash the parent is the folder given, or the working folder for AT_FDCWD. With the
    // only slash in front, as in "/a", left(0) would be empty, so "/" is named outright.
    const int found = slash < 0
        ? (folder == AT_FDCWD ? ::stat(".", &status) : ::fstat(folder, &status))
        : ::fstatat(folder, slash == 0 ? "/" : path.left(slash).constData(), &status, 0);
    if (found != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return nodeOf(status);
}

// Turns a successful open into what it changed: a new nameless file, a new file with its name, or
// an existing file cut to nothing. A plain open of an existing file records nothing.
void PosixRecorder::opened(int folder, const char *name, int flags, bool existed, int file)
{
    if (file < 0)
        return;
    struct stat status;
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode))
        return;
#ifdef O_TMPFILE
    // On Linux O_TMPFILE contains the bit of O_DIRECTORY, so all its bits are compared; testing
    // for any of them would also match a plain folder open.
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        QByteArray last;
        if (folderOf(folder, name, &last) || folderOf(file, ".", &last))
            m_nodes.insert(status.st_ino, m_history.createFile(attributesOf(file)));
        return;
    }
#endif
    // The new file is recorded as two steps, the file and then its name in the folder, because the
    // model lets a power cut keep the one without the other. The insert also replaces what m_nodes
    // held for an inode number that the system has used again.
    if ((flags & O_CREAT) && !existed) {
        QByteArray last;
        if (const auto in = folderOf(folder, name, &last)) {
            const Node node = m_history.createFile(attributesOf(file));
            m_nodes.insert(status.st_ino, node);
            m_history.link(*in, last, node);
        }
        return;
    }
    if ((flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY) {
        if (const auto node = nodeOf(status))
            m_history.truncate(*node, 0);
    }
}

int PosixRecorder::open(const char *path, int flags, mode_t mode)
{
    QMutexLocker locker(&m_mutex);
    struct stat status;
    // Must come before the open: afterwards the file exists either way, and O_CREAT alone does not
    // tell whether this call made it.
    const bool existed = ::stat(path, &status) == 0;
    const int file = FileCalls::open(path, flags, mode);
    // Recording makes system calls of its own that may change errno, so the value left by the real
    // call is kept and put back for the caller. The other calls here do the same.
    const int error = errno;
    opened(AT_FDCWD, path, flags, existed, file);
    errno = error;
    return file;
}

int PosixRecorder::openat(int folder, const char *name, int flags, mode_t mode)
{
    QMutexLocker locker(&m_mutex);
    struct stat status;
    const bool existed = ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
    const int file = FileCalls::openat(folder, name, flags, mode);
    const int error = errno;
    opened(folder, name, flags, existed, file);
    errno = error;
    return file;
}

int PosixRecorder::mkdir(const char *path, mode_t mode)
{
    QMutexLocker locker(&m_mutex);
    const int result = FileCalls::mkdir(path, mode);
    const int error = errno;
    if (result == 0)
        recordNewFolder(AT_FDCWD, path);
    errno = error;
    return result;
}

int PosixRecorder::mkdirat(int folder, const char *name, mode_t mode)
{
    QMutexLocker locker(&m_mutex);
    const int result = FileCalls::mkdirat(folder, name, mode);
    const int error = errno;
    if (result == 0)
        recordNewFolder(folder, name);
    errno = error;
    return result;
}

// A folder just made, as a new node of its parent with the owner, group and mode it got.
void PosixRecorder::recordNewFolder(int folder, const char *name)
{
    QByteArray last;
    struct stat status;
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    // The mode comes from the folder itself and not from the caller's argument, since the umask
    // may have cleared bits of it.
    if (const auto parent = folderOf(folder, name, &last)) {
        Attributes attributes;
        attributes.owner = status.st_uid;
        attributes.group = status.st_gid;
        attributes.mode = status.st_mode & 07777;
        m_nodes.insert(status.st_ino, m_history.createFolder(*parent, last, attributes));
    }
}

// Copies with pread and this class's own write, so that the bytes are at hand to be recorded. One
// call moves at most 1 MiB, so a count of 3 MiB needs at least three calls, and callers must loop
// until 0. offset must not be null. The lock is left to write.
ssize_t PosixRecorder::sendfile(int out, int in, off_t *offset, size_t count)
{
    QByteArray bytes(qsizetype(qMin<size_t>(count, size_t(1) << 20)), Qt::Uninitialized);
    const ssize_t got = ::pread(in, bytes.data(), size_t(bytes.size()), *offset);
    if (got <= 0)
        return got;
    const ssize_t written = write(out, bytes.constData(), size_t(got));
    // Moves on only by what was written: after a short write the next call reads the rest again.
    if (written > 0)
        *offset += written;
    return written;
}

ssize_t PosixRecorder::write(int file, const void *data, size_t size)
{
    QMutexLocker locker(&m_mutex);
    const ssize_t written = FileCalls::write(file, data, size);
    const int error = errno;
    if (written > 0) {
        if (const auto node = nodeOfDescriptor(file); node && !m_history.isFolder(*node)) {
            // The position after the write, less the bytes written, is where they landed: 4096
            // bytes ending at 12288 began at 8192. This holds for O_APPEND too, where the position
            // before the write would not tell. Only the bytes accepted are recorded. On a
            // descriptor that can't seek, end is -1 and nothing is recorded.
            const off_t end = ::lseek(file, 0, SEEK_CUR);
            if (end >= written)
                m_history.write(*node, end - written,
                                QByteArray(static_cast<const char *>(data), written));
        }
    }
    errno = error;
    return written;
}

int PosixRecorder::fsync(int file)
{
    QMutexLocker locker(&m_mutex);
    const int result = FileCalls::fsync(file);
    const int error = errno;
    // A sync that failed confirms nothing, so it is not recorded and the changes before it may
    // still be lost in the model.
    if (result == 0) {
        if (const auto node = nodeOfDescriptor(file))
            m_history.sync(*node);
    }
    errno = error;
    return result;
}

int PosixRecorder::fdatasync(int file)
{
    QMutexLocker locker(&m_mutex);
    const int result = FileCalls::fdatasync(file);
    const int error = errno;
    if (result == 0) {
        if (const auto node = nodeOfDescriptor(file)) {
            // The model has a data-only sync for files alone; a folder's counts as a full one,
            // which confirms its entry changes.
            if (m_history.isFolder(*node))
                m_history.sync(*node);
            else
                m_history.syncData(*node);
        }
    }
    errno = error;
    return result;
}

// Covers shortening and lengthening alike; the model is given just the new length.
int PosixRecorder::ftruncate(int file, off_t length)
{
    QMutexLocker locker(&m_mutex);
    const int result = FileCalls::ftruncate(file, length);
    const int error = errno;
    if (result == 0) {
        if (const auto node = nodeOfDescriptor(file))
            m_history.truncate(*node, length);
    }
    errno = error;
    return result;
}

int PosixRecorder::fallocate(int file, int mode, off_t offset, off_t length)
{
    QMutexLocker locker(&m_mutex);
    const int result = FileCalls::fallocate(file, mode, offset, length);
    const int error = errno;
    // Room kept past the end changes nothing a reader sees; room that lengthens the file adds
    // zeros.
    if (result == 0 && !(mode & FALLOC_FL_KEEP_SIZE)) {
        // With mode 0, room for 4096 bytes at offset 4096 takes a file of 5000 bytes to 8192,
        // which is recorded as a truncate to 8192; a file already 9000 long stays as it is.
        if (const auto node = nodeOfDescriptor(file);
            node && m_history.length(*node) < offset + length)
            m_history.truncate(*node, offset + length);
    }
    errno = error;
    return result;
}

int PosixRecorder::linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    QMutexLocker locker(&m_mutex);
    const int result = FileCalls::linkat(fromFolder, from, toFolder, to, flags);
    const int error = errno;
    QByteArray last;
    struct stat status;
    // The node is found through the new name, not through from, which may be a path to an open
    // descriptor. This is how a file made with O_TMPFILE gets its first name in the history.
    if (result == 0 && ::fstatat(toFolder, to, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        const auto in = folderOf(toFolder, to, &last);
        const auto node = nodeOf(status);
        if (in && node)
            m_history.link(*in, last, *node);
    }
    errno = error;
    return result;
}

int PosixRecorder::renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    return renameat2(fromFolder, from, toFolder, to, 0);
}

int PosixRecorder::renameat2(int fromFolder, const char *from, int toFolder, const char *to,
                             unsigned int flags)
{
    QMutexLocker locker(&m_mutex);
    // Without flags the older renameat is called, so a plain rename does not depend on the system
    // having renameat2.
    const int result = flags == 0 ? FileCalls::renameat(fromFolder, from, toFolder, to)
                                  : FileCalls::renameat2(fromFolder, from, toFolder, to, flags);
    const int error = errno;
    QByteArray fromName, toName;
    // Looked up after the rename, which is possible because folderOf examines only the parent
    // folders and takes the last parts as text.
    const auto fromIn = folderOf(fromFolder, from, &fromName);
    const auto toIn = folderOf(toFolder, to, &toName);
    if (result == 0 && fromIn && toIn)
        m_history.rename(*fromIn, fromName, *toIn, toName);
    errno = error;
    return result;
}

int PosixRecorder::unlink(const char *path)
{
    return unlinkat(AT_FDCWD, path, 0);
}

int PosixRecorder::unlinkat(int folder, const char *name, int flags)
{
    QMutexLocker locker(&m_mutex);
    // unlink comes in through here with AT_FDCWD and no flags, and is passed on as an unlink;
    // other calls go on as unlinkat. A folder removed with AT_REMOVEDIR is recorded the same way
    // as a file's name.
    const int result = folder == AT_FDCWD && flags == 0 ? FileCalls::unlink(name)
                                                        : FileCalls::unlinkat(folder, name, flags);
    const int error = errno;
    QByteArray last;
    if (result == 0) {
        // Only the name is removed from the history. The inode stays in m_nodes, so calls on a
        // descriptor still open, or on another name of the file, still find their node.
        if (const auto in = folderOf(folder, name, &last))
            m_history.unlink(*in, last);
    }
    errno = error;
    return result;
}

// Reads the whole set back instead of noting the one value asked for, since one change can bring
// another: a chown may clear the setuid and setgid bits. The callers hold the lock and call this
// only after success. Folders are passed over.
void PosixRecorder::attributesChanged(int file)
{
    if (const auto node = nodeOfDescriptor(file); node && !m_history.isFolder(*node))
        m_history.setAttributes(*node, attributesOf(file));
}

int PosixRecorder::fchmod(int file, mode_t mode)
{
    QMutexLocker locker(&m_mutex);
    const int result = FileCalls::fchmod(file, mode);
    const int error = errno;
    if (result == 0)
        attributesChanged(file);
    errno = error;
    return result;
}

int PosixRecorder::fchown(int file, uid_t owner, gid_t group)
{
    QMutexLocker locker(&m_mutex);
    const int result = FileCalls::fchown(file, owner, group);
    const int error = errno;
    if (result == 0)
        attributesChanged(file);
    errno = error;
    return result;
}

int PosixRecorder::fsetxattr(int file, const char *name, const void *value, size_t size, int flags)
{
    QMutexLocker locker(&m_mutex);
    const int result = FileCalls::fsetxattr(file, name, value, size, flags);
    const int error = errno;
    if (result == 0)
        attributesChanged(file);
    errno = error;
    return result;
}

int PosixRecorder::fremovexattr(int file, const char *name)
{
    QMutexLocker locker(&m_mutex);
    const int result = FileCalls::fremovexattr(file, name);
    const int error = errno;
    if (result == 0)
        attributesChanged(file);
    errno = error;
    return result;
}

} // namespace crash
