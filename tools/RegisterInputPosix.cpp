// Opening a file to read it by POSIX descriptor, and what fstat(2) tells of it.
#include "RegisterInputNative.h"

#include "tools/FileName.h"
#include "tools/RegisterInput.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

input::OpenFile input::describe(int fd)
{
    OpenFile file;
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return file;
    file.kind = S_ISREG(info.st_mode) ? OpenFile::Kind::Regular
        : S_ISDIR(info.st_mode)       ? OpenFile::Kind::Folder
                                      : OpenFile::Kind::Other;
    file.mode = info.st_mode;
    file.owner = info.st_uid;
    file.group = info.st_gid;
    file.size = info.st_size;
    return file;
}

int input::openReadOnly(const QString &path, int *error)
{
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; the type is
    // checked before any read.
    const int fd = ::open(fileNameBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        *error = errno;
    return fd;
}

ssize_t readSome(int fd, char *into, qsizetype room)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, size_t(room));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

} // namespace tools
