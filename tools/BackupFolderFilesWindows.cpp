// The backup folder's files on Windows: the folder made for its user alone (with the system
// and the administrators, who can read everything anyway), copies told apart from links and
// junctions, removed by name.
#include "tools/BackupFolder.h"

#include "platform/FileCallsWindows.h"

#include "register/NativeFile.h"

#include <QDir>

#include <cerrno>
#include <vector>

#include <sddl.h>
#include <windows.h>

namespace tools {
namespace {

// The access list of a folder of the running user's alone, its files inheriting it; empty
// when it cannot be made, and then the folder inherits its parent's.
std::wstring privateFolderAccess()
{
    std::vector<BYTE> user = tickets::runningUserSid();
    LPWSTR text = nullptr;
    if (user.empty() || !ConvertSidToStringSidW(user.data(), &text))
        return {};
    const std::wstring access
        = L"D:P(A;OICI;FA;;;" + std::wstring(text) + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    LocalFree(text);
    return access;
}

bool makePrivateFolder(const std::wstring &path)
{
    const std::wstring access = privateFolderAccess();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (access.empty()
        || !ConvertStringSecurityDescriptorToSecurityDescriptorW(access.c_str(), SDDL_REVISION_1,
                                                                 &descriptor, nullptr))
        return platform::files::CreateDirectoryW(path.c_str(), nullptr);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    const bool made = platform::files::CreateDirectoryW(path.c_str(), &attributes);
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    SetLastError(error);
    return made;
}

} // namespace

BackupFolder::Prepared BackupFolder::prepare(const QString &folder, int *error)
{
    const std::wstring path = tickets::nativePath(folder);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                return Prepared::Existed;
            *error = ENOTDIR;
            return Prepared::Failed;
        }
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            *error = tickets::errnoOfWindowsError(GetLastError());
            return Prepared::Failed;
        }
        // One level only: a mistyped path fails rather than making folders nobody looks in.
        if (makePrivateFolder(path))
            return Prepared::Made;
        // Made meanwhile: looked at once more.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            *error = tickets::errnoOfWindowsError(GetLastError());
            return Prepared::Failed;
        }
    }
    *error = EEXIST;
    return Prepared::Failed;
}

bool BackupFolder::isPlainFile(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(tickets::nativePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES
        && !(attributes
             & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT));
}

// A copy is written under its name and ".tolvik-new" until it is whole. One that another
// backup is still writing is open without sharing, and stays.
void BackupFolder::removeKilledCopies() const
{
    const QString ending = u'-' + m_mark + QStringLiteral(".dat.tolvik-new");
    const QStringList pending = QDir(m_folder).entryList({QStringLiteral("base-*") + ending},
                                                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : pending) {
        if (isCopyName(name.chopped(sizeof ".tolvik-new" - 1)))
            removeFile(pathOf(name));
    }
}

int BackupFolder::removeFile(const QString &path)
{
    return platform::files::DeleteFileW(tickets::nativePath(path).c_str())
        ? 0
        : tickets::errnoOfWindowsError(GetLastError());
}

} // namespace tools
