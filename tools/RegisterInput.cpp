// Opening a file to read it: refused before any read when it is no regular file or too long to
// be a register, with the same messages whatever the system.
#include "tools/RegisterInput.h"

#include "RegisterInputNative.h"
#include "tools/ToolText.h"

#include <cerrno>

namespace tools {
namespace {

QString cannotOpen(const QString &path, int error)
{
    return fileMessage(QStringLiteral("Не удалось открыть"), path, error);
}

} // namespace

bool checkReadable(int fd, const QString &path, qint64 largest, FileBytes &file)
{
    const input::OpenFile found = input::describe(fd);
    switch (found.kind) {
    case input::OpenFile::Kind::Regular:
        break;
    case input::OpenFile::Kind::Folder:
        file = FileBytes::failed(FileBytes::Status::Unreadable, cannotOpen(path, EISDIR));
        return false;
    case input::OpenFile::Kind::Other:
        file = FileBytes::failed(FileBytes::Status::Unreadable,
                                 QStringLiteral("%1 не обычный файл").arg(quoted(path)));
        return false;
    }
    if (found.size > largest) {
        file = FileBytes::failed(FileBytes::Status::Unreadable, tooLongMessage(path, largest));
        return false;
    }
    file = FileBytes();
    file.mode = found.mode;
    file.owner = found.owner;
    file.group = found.group;
    file.size = off_t(found.size);
    return true;
}

int openToRead(const QString &path, FileBytes &file, qint64 largest)
{
    int error = 0;
    const int fd = input::openReadOnly(path, &error);
    if (fd < 0) {
        file = FileBytes::failed(error == ENOENT ? FileBytes::Status::Missing
                                                 : FileBytes::Status::Unreadable,
                                 cannotOpen(path, error));
        return -1;
    }
    return readableOrClosed(fd, path, largest, file);
}

} // namespace tools
