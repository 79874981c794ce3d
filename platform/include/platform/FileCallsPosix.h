// The POSIX calls that change files and folders, and the free functions the file code calls
// them by, named and used as the system's own.
#pragma once

#include "platform/DescriptorWrite.h"
#include "platform/FileCalls.h"

#include <cstddef>

#include <sys/types.h>

namespace platform {

// None of the virtual methods is pure, so a substitute given to installFileCalls() can override
// just the calls it watches and inherit the rest. FileCallsWindows.h defines a class of the same
// name with other methods, so a source file can include only one of the two headers.
class FileCalls
{
public:
    virtual ~FileCalls() = default;

    // Each as the system call of its name does it, errno included.
    virtual int open(const char *path, int flags, mode_t mode);
    virtual int openat(int folder, const char *name, int flags, mode_t mode);
    virtual int mkdir(const char *path, mode_t mode);
    virtual ssize_t write(int file, const void *data, size_t size);
    virtual int fsync(int file);
    virtual int fdatasync(int file);
    virtual int ftruncate(int file, off_t length);
    virtual int fallocate(int file, int mode, off_t offset, off_t length);
    // Fails with EEXIST when the new name is taken, where renameat() would replace the file there.
    virtual int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags);
    virtual int renameat(int fromFolder, const char *from, int toFolder, const char *to);
    virtual int renameat2(int fromFolder, const char *from, int toFolder, const char *to,
                          unsigned int flags);
    virtual int unlink(const char *path);
    virtual int unlinkat(int folder, const char *name, int flags);
    virtual int fchmod(int file, mode_t mode);
    virtual int fchown(int file, uid_t owner, gid_t group);
    virtual int fsetxattr(int file, const char *name, const void *value, size_t size, int flags);
    virtual int fremovexattr(int file, const char *name);

    // The system's own calls.
    static FileCalls &system();
};

namespace files {

// mode counts only when flags create a file, so the default suits opening an existing one; with
// O_CREAT and no mode given, the new file gets no permission bits.
int open(const char *path, int flags, mode_t mode = 0);
int openat(int folder, const char *name, int flags, mode_t mode = 0);
int mkdir(const char *path, mode_t mode);
int fsync(int file);
int fdatasync(int file);
int ftruncate(int file, off_t length);
int fallocate(int file, int mode, off_t offset, off_t length);
int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags);
int renameat(int fromFolder, const char *from, int toFolder, const char *to);
int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags);
int unlink(const char *path);
// Removes a folder only with AT_REMOVEDIR in flags, and only an empty one.
int unlinkat(int folder, const char *name, int flags);
int fchmod(int file, mode_t mode);
// An id of -1 leaves that owner or group unchanged. Changing the owner can clear set-ID bits, so
// fchmod() belongs after it.
int fchown(int file, uid_t owner, gid_t group);
int fsetxattr(int file, const char *name, const void *value, size_t size, int flags);
int fremovexattr(int file, const char *name);

} // namespace files
} // namespace platform
