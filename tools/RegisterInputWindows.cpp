// Opening a file to read it on Windows: shared as the program shares the register, so that
// neither a save of the program nor its ReplaceFileW is stopped by the read, and refused when
// it is no file on a disk (a console, a pipe, a folder) or too long to be a register. The
// C runtime's descriptor carries the handle to the readers.
#include "tools/RegisterInput.h"

#include "register/NativeFile.h"
#include "tools/ToolText.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace tools {
namespace {

QString cannotOpen(const QString &path, int error)
{
    return fileMessage(QStringLiteral("Не удалось открыть"), path, error);
}

} // namespace

bool checkReadable(int fd, const QString &path, qint64 largest, FileBytes &file)
{
    const HANDLE handle = HANDLE(::_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK
        || !GetFileInformationByHandle(handle, &info)) {
        file = FileBytes::failed(FileBytes::Status::Unreadable,
                                 QStringLiteral("%1 не обычный файл").arg(quoted(path)));
        return false;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        file = FileBytes::failed(FileBytes::Status::Unreadable, cannotOpen(path, EISDIR));
        return false;
    }
    const qint64 size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > largest) {
        file = FileBytes::failed(FileBytes::Status::Unreadable, tooLongMessage(path, largest));
        return false;
    }
    file = FileBytes();
    // What the C runtime tells of a file: read-only or not.
    file.mode = mode_t(_S_IFREG | _S_IREAD
                       | (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? 0 : _S_IWRITE));
    file.size = off_t(size);
    return true;
}

int openToRead(const QString &path, FileBytes &file, qint64 largest)
{
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, which is then refused by its type.
    const HANDLE handle = CreateFileW(tickets::nativePath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const int error = tickets::errnoOfWindowsError(GetLastError());
        file = FileBytes::failed(error == ENOENT ? FileBytes::Status::Missing
                                                 : FileBytes::Status::Unreadable,
                                 cannotOpen(path, error));
        return -1;
    }
    const int fd = ::_open_osfhandle(intptr_t(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        file = FileBytes::failed(FileBytes::Status::Unreadable, cannotOpen(path, EMFILE));
        return -1;
    }
    return readableOrClosed(fd, path, largest, file);
}

ssize_t readSome(int fd, char *into, qsizetype room)
{
    return ::_read(fd, into, unsigned(qMin<qsizetype>(room, INT_MAX)));
}

} // namespace tools
