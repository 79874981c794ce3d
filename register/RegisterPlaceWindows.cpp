// Where base.dat really is on Windows: its links followed by the link rule to the final path,
// which every later step opens by that path. Windows files carry no POSIX mode or owner; the
// status tells a file from a folder or a device, its size and its number of hard links.
#include "register/RegisterPlace.h"

#include "register/LinkRule.h"
#include "register/NativeFile.h"

#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tickets {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

class PlaceWalk
{
public:
    static void fill(RegisterPlace &place, const QString &path)
    {
        if (const QString refused = refusedLinkOnTheWay(path); !refused.isEmpty()) {
            place.m_found = RegisterPlace::Found::LinkRefused;
            place.m_refusedLink = refused.toUtf8();
            return;
        }
        const std::wstring target = followedPath(path).toStdWString();
        place.m_name = QString::fromStdWString(target).toUtf8();
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
            place.m_found = RegisterPlace::Found::Missing;
            return;
        }
        const HANDLE object = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        place.m_object = descriptorOf(object, _O_RDONLY);
        if (!place.m_object.isValid()) {
            place.m_error = errno;
            return; // Unreachable
        }
        const HANDLE handle = HANDLE(::_get_osfhandle(place.m_object.get()));
        BY_HANDLE_FILE_INFORMATION info;
        const DWORD type = GetFileType(handle);
        if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
            place.m_status.st_mode = type == FILE_TYPE_PIPE ? _S_IFIFO : _S_IFCHR;
            place.m_found = RegisterPlace::Found::NotARegister;
            return;
        }
        const bool folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        place.m_status.st_mode = folder ? _S_IFDIR : _S_IFREG;
        place.m_status.st_size = _off_t(info.nFileSizeLow);
        place.m_status.st_nlink = short(info.nNumberOfLinks);
        place.m_found = RegisterPlace::kindOf(place.m_status);
    }
};

RegisterPlace RegisterPlace::findPath(const QByteArray &path)
{
    RegisterPlace place;
    PlaceWalk::fill(place, QString::fromUtf8(path));
    return place;
}

QByteArray RegisterPlace::pathBytes(const QString &path)
{
    return path.toUtf8();
}

QString RegisterPlace::pathText(const QByteArray &path)
{
    return QString::fromUtf8(path);
}

FileDescriptor RegisterPlace::reopen(int flags) const
{
    if (!m_object.isValid()) {
        errno = ENOENT;
        return {};
    }
    const int access = flags & (_O_RDONLY | _O_WRONLY | _O_RDWR);
    const DWORD wanted = access == _O_WRONLY ? GENERIC_WRITE
        : access == _O_RDWR                  ? GENERIC_READ | GENERIC_WRITE
                                             : GENERIC_READ;
    // The very file the place holds, opened again with the access asked for.
    const HANDLE held = HANDLE(::_get_osfhandle(m_object.get()));
    return descriptorOf(ReOpenFile(held, wanted, kShareAll, 0), access);
}

} // namespace tickets
