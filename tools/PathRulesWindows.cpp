// Paths by volume and file index, and by the link rule of the Windows file code.
#include "tools/PathRules.h"

#include "register/LinkRule.h"
#include "register/NativeFile.h"

#include <windows.h>

namespace tools {
namespace {

bool identityOf(const QString &path, BY_HANDLE_FILE_INFORMATION *info)
{
    // Only reading its attributes: a file that may not be read is still told apart.
    const tickets::NativeHandle file(
        CreateFileW(tickets::nativePath(path).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.isValid() && GetFileInformationByHandle(file.get(), info);
}

} // namespace

bool sameFile(const QString &a, const QString &b)
{
    BY_HANDLE_FILE_INFORMATION first, second;
    return identityOf(a, &first) && identityOf(b, &second)
        && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber
        && first.nFileIndexHigh == second.nFileIndexHigh
        && first.nFileIndexLow == second.nFileIndexLow;
}

bool isFolder(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(tickets::nativePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool linkRefusedOnTheWay(const QString &folder)
{
    return !tickets::refusedLinkOnTheWay(folder).isEmpty();
}

bool mayBeRegister(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(tickets::nativePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    return !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

} // namespace tools
