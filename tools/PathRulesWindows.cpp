// Paths by volume and file index, and by the link rule of the Windows file code.
#include "PathRulesNative.h"

#include "register/LinkRule.h"
#include "register/NativeFile.h"
#include "tools/PathRules.h"

#include <windows.h>

namespace tools {

// FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too, and links are followed to their target,
// as stat() does on POSIX.
std::optional<paths::FileIdentity> paths::identityOf(const QString &path)
{
    // Opened for FILE_READ_ATTRIBUTES only, so that a file without read access is still
    // identified.
    const tickets::NativeHandle file(
        CreateFileW(tickets::nativePath(path).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.isValid() || !GetFileInformationByHandle(file.get(), &info))
        return std::nullopt;
    // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32.
    // High 1 and low 2 give 4294967298.
    return FileIdentity {info.dwVolumeSerialNumber,
                         (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

paths::Found paths::whatIsAt(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(tickets::nativePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // Only these two errors mean that nothing is there. Others, such as a denied access,
        // become Unknown, so mayBeRegister() still answers true.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Found::Missing
                                                                              : Found::Unknown;
    }
    return attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE) ? Found::NoFile
                                                                           : Found::File;
}

bool isFolder(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(tickets::nativePath(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so without the first
    // test a missing path would pass for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool linkRefusedOnTheWay(const QString &folder)
{
    return !tickets::refusedLinkOnTheWay(folder).isEmpty();
}

} // namespace tools
