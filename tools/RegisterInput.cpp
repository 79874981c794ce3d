// Opening a file to read it, by POSIX descriptor: refused when it is no regular file or too
// long to be a register.
#include "tools/RegisterInput.h"

#include "tools/FileName.h"
#include "tools/ToolText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {
bool checkReadable(int fd, const QString &path, qint64 largest, FileBytes &file)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool isFolder = S_ISDIR(info.st_mode);
        file = FileBytes::failed(
            FileBytes::Status::Unreadable,
            isFolder ? fileMessage(QStringLiteral("Не удалось открыть"), path, EISDIR)
                     : QStringLiteral("%1 не обычный файл").arg(quoted(path)));
        return false;
    }
    if (info.st_size > largest) {
        file = FileBytes::failed(FileBytes::Status::Unreadable, tooLongMessage(path, largest));
        return false;
    }
    file = FileBytes();
    file.mode = info.st_mode;
    file.owner = info.st_uid;
    file.group = info.st_gid;
    file.size = info.st_size;
    return true;
}

int openToRead(const QString &path, FileBytes &file, qint64 largest)
{
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; the type is
    // checked before any read.
    const int fd = ::open(fileNameBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        file = FileBytes::failed(error == ENOENT ? FileBytes::Status::Missing
                                                 : FileBytes::Status::Unreadable,
                                 fileMessage(QStringLiteral("Не удалось открыть"), path, error));
        return -1;
    }
    return readableOrClosed(fd, path, largest, file);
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
