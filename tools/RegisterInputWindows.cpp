// Opening a file to read it on Windows: shared as the program shares the register, so that
// neither a save of the program nor its ReplaceFileW is stopped by the read. The C runtime's
// descriptor carries the handle to the readers; what the handle's information tells of the
// file stands for fstat(2).
#include "RegisterInputNative.h"

#include "register/NativeFile.h"
#include "tools/RegisterInput.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace tools {

// A console, a pipe and what has no information by handle are Other.
input::OpenFile input::describe(int fd)
{
    OpenFile file;
    const HANDLE handle = HANDLE(::_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK
        || !GetFileInformationByHandle(handle, &info))
        return file;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        file.kind = OpenFile::Kind::Folder;
        return file;
    }
    file.kind = OpenFile::Kind::Regular;
    // The mode bits the C runtime's stat() reports: read-only or not.
    file.mode = mode_t(_S_IFREG | _S_IREAD
                       | (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? 0 : _S_IWRITE));
    file.size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return file;
}

int input::openReadOnly(const QString &path, int *error)
{
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, which is then refused by its type.
    const HANDLE handle = CreateFileW(tickets::nativePath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = tickets::errnoOfWindowsError(GetLastError());
        return -1;
    }
    const int fd = ::_open_osfhandle(intptr_t(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        *error = EMFILE;
    }
    return fd;
}

ssize_t readSome(int fd, char *into, qsizetype room)
{
    return ::_read(fd, into, unsigned(qMin<qsizetype>(room, INT_MAX)));
}

} // namespace tools
