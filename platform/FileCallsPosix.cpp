// The POSIX file calls: straight to the system.
#include "platform/FileCallsPosix.h"

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sendfile.h>
#include <sys/xattr.h>
#endif

namespace platform {

// The leading :: in the body reaches the system's function; without it the name would find this
// member again and recurse without end. The same holds for the other members named like their
// call.
int FileCalls::open(const char *path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

int FileCalls::openat(int folder, const char *name, int flags, mode_t mode)
{
    return ::openat(folder, name, flags, mode);
}

int FileCalls::mkdir(const char *path, mode_t mode)
{
    return ::mkdir(path, mode);
}

int FileCalls::mkdirat(int folder, const char *name, mode_t mode)
{
    return ::mkdirat(folder, name, mode);
}

ssize_t FileCalls::write(int file, const void *data, size_t size)
{
    return ::write(file, data, size);
}

ssize_t FileCalls::sendfile(int out, int in, off_t *offset, size_t count)
{
#ifdef __linux__
    return ::sendfile(out, in, offset, count);
#else
    // Elsewhere through this process, a piece at a time.
    char piece[65536];
    // pread leaves the file position of in alone and reads from *offset, so offset must not be
    // null here. A count of 100000 is cut to 65536, the size of piece.
    const ssize_t got = ::pread(in, piece, count < sizeof piece ? count : sizeof piece, *offset);
    if (got <= 0)
        return got;
    const ssize_t written = ::write(out, piece, size_t(got));
    // Moves on by what out took, not by what was read: with 65536 bytes read and 4096 written, the
    // next call reads the other 61440 again. After a failed write the offset stays where it was.
    if (written > 0)
        *offset += written;
    return written;
#endif
}

int FileCalls::fsync(int file)
{
    return ::fsync(file);
}

int FileCalls::fdatasync(int file)
{
#ifdef __APPLE__
    // fsync also covers the metadata that fdatasync may leave out, so the caller gets no less than
    // it asked for.
    return ::fsync(file);
#else
    return ::fdatasync(file);
#endif
}

int FileCalls::ftruncate(int file, off_t length)
{
    return ::ftruncate(file, length);
}

int FileCalls::fallocate(int file, int mode, off_t offset, off_t length)
{
#ifdef __linux__
    return ::fallocate(file, mode, offset, length);
#else
    Q_UNUSED(file);
    Q_UNUSED(mode);
    Q_UNUSED(offset);
    Q_UNUSED(length);
    // The error a Linux file system without this operation gives, so one check of errno covers
    // both cases.
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int FileCalls::linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

int FileCalls::renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    return ::renameat(fromFolder, from, toFolder, to);
}

int FileCalls::renameat2(int fromFolder, const char *from, int toFolder, const char *to,
                         unsigned int flags)
{
#ifdef __linux__
    return ::renameat2(fromFolder, from, toFolder, to, flags);
#else
    Q_UNUSED(fromFolder);
    Q_UNUSED(from);
    Q_UNUSED(toFolder);
    Q_UNUSED(to);
    Q_UNUSED(flags);
    // ENOSYS is also what a kernel without the call gives. Going on to renameat instead would drop
    // flags, and a rename told not to replace could then overwrite its target.
    errno = ENOSYS;
    return -1;
#endif
}

int FileCalls::unlink(const char *path)
{
    return ::unlink(path);
}

int FileCalls::unlinkat(int folder, const char *name, int flags)
{
    return ::unlinkat(folder, name, flags);
}

int FileCalls::fchmod(int file, mode_t mode)
{
    return ::fchmod(file, mode);
}

int FileCalls::fchown(int file, uid_t owner, gid_t group)
{
    return ::fchown(file, owner, group);
}

int FileCalls::fsetxattr(int file, const char *name, const void *value, size_t size, int flags)
{
#ifdef __linux__
    return ::fsetxattr(file, name, value, size, flags);
#elif defined(__APPLE__)
    // macOS takes one more parameter, a position, which is 0 for ordinary attributes.
    return ::fsetxattr(file, name, value, size, 0, flags);
#else
    Q_UNUSED(file);
    Q_UNUSED(name);
    Q_UNUSED(value);
    Q_UNUSED(size);
    Q_UNUSED(flags);
    errno = ENOTSUP;
    return -1;
#endif
}

int FileCalls::fremovexattr(int file, const char *name)
{
#ifdef __linux__
    return ::fremovexattr(file, name);
#elif defined(__APPLE__)
    return ::fremovexattr(file, name, 0);
#else
    Q_UNUSED(file);
    Q_UNUSED(name);
    errno = ENOTSUP;
    return -1;
#endif
}

namespace files {

// Like the rest of files, asks fileCalls() anew on each call, so an object set by installFileCalls
// serves the very next call, even on a file opened before.
int open(const char *path, int flags, mode_t mode)
{
    return fileCalls().open(path, flags, mode);
}

int openat(int folder, const char *name, int flags, mode_t mode)
{
    return fileCalls().openat(folder, name, flags, mode);
}

int mkdir(const char *path, mode_t mode)
{
    return fileCalls().mkdir(path, mode);
}

int mkdirat(int folder, const char *name, mode_t mode)
{
    return fileCalls().mkdirat(folder, name, mode);
}

// Lowers count to the write piece and makes a single call: with a piece of 4096 and a count of
// 10000 at most 4096 bytes move, and the caller has to go on from there. A piece of 0 sets no
// limit.
ssize_t sendfile(int out, int in, off_t *offset, size_t count)
{
    const qint64 piece = writePiece();
    return fileCalls().sendfile(out, in, offset,
                                piece > 0 && count > size_t(piece) ? size_t(piece) : count);
}

ssize_t write(int file, const void *data, size_t size)
{
    const qint64 piece = writePiece();
    if (piece <= 0 || size <= size_t(piece))
        return fileCalls().write(file, data, size);
    // Piece after piece, as far as the system takes them: a short or failed later piece ends
    // a short write, which the caller goes on from.
    const char *bytes = static_cast<const char *>(data);
    size_t done = 0;
    // With a piece of 4 and a size of 10, the parts are 4, 4 and 2 bytes.
    while (done < size) {
        const size_t part = qMin(size - done, size_t(piece));
        const ssize_t written = fileCalls().write(file, bytes + done, part);
        // A negative result is returned only while nothing is written. If the last part of 4, 4
        // and 2 fails, the result is 8, since an error would hide the bytes already in the file.
        if (written < 0)
            return done > 0 ? ssize_t(done) : written;
        done += size_t(written);
        // A part that took 0 bytes ends here too; otherwise the loop would repeat it without end.
        if (size_t(written) < part)
            break;
    }
    return ssize_t(done);
}

int fsync(int file)
{
    return fileCalls().fsync(file);
}

int fdatasync(int file)
{
    return fileCalls().fdatasync(file);
}

int ftruncate(int file, off_t length)
{
    return fileCalls().ftruncate(file, length);
}

int fallocate(int file, int mode, off_t offset, off_t length)
{
    return fileCalls().fallocate(file, mode, offset, length);
}

int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    return fileCalls().linkat(fromFolder, from, toFolder, to, flags);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    return fileCalls().renameat(fromFolder, from, toFolder, to);
}

// May fail with ENOSYS; a caller that then turns to renameat gives up what flags asked for.
int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    return fileCalls().renameat2(fromFolder, from, toFolder, to, flags);
}

int unlink(const char *path)
{
    return fileCalls().unlink(path);
}

int unlinkat(int folder, const char *name, int flags)
{
    return fileCalls().unlinkat(folder, name, flags);
}

int fchmod(int file, mode_t mode)
{
    return fileCalls().fchmod(file, mode);
}

int fchown(int file, uid_t owner, gid_t group)
{
    return fileCalls().fchown(file, owner, group);
}

int fsetxattr(int file, const char *name, const void *value, size_t size, int flags)
{
    return fileCalls().fsetxattr(file, name, value, size, flags);
}

// Like fsetxattr, fails with ENOTSUP from FileCalls itself on systems other than Linux and macOS.
int fremovexattr(int file, const char *name)
{
    return fileCalls().fremovexattr(file, name);
}

} // namespace files
} // namespace platform
