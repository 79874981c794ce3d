// The backup folder's files on Windows: the folder made for its user alone (with the system
// and the administrators, who can read everything anyway), copies told apart from links and
// junctions, removed by name.
//
// Windows reaches files by path only, so the folder is held instead: once the link rule has
// let it be reached, a handle of it is kept open without delete sharing for as long as the
// copies are made, listed and removed. While it is open nobody can rename, move or remove
// the folder, nor put a junction or another folder under its name, so the paths of its
// copies lead into the very folder that was checked.
#include "BackupFolderFilesNative.h"

#include "platform/FileCallsWindows.h"

#include "register/NativeFile.h"
#include "register/PendingFile.h"
#include "tools/BackupFolder.h"
#include "tools/FileName.h"
#include "tools/PathRules.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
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

backupfiles::Found backupfiles::lookAt(const QString &folder, int *error)
{
    const DWORD attributes = GetFileAttributesW(tickets::nativePath(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? Found::Folder : Found::NotAFolder;
    if (GetLastError() == ERROR_FILE_NOT_FOUND)
        return Found::Missing;
    *error = tickets::errnoOfWindowsError(GetLastError());
    return Found::Unreachable;
}

// Files on Windows have no numeric owners: a folder made by an administrator gets the access
// list above, of the running user.
int backupfiles::makeFolder(const QString &folder, uid_t, gid_t)
{
    return makePrivateFolder(tickets::nativePath(folder))
        ? 0
        : tickets::errnoOfWindowsError(GetLastError());
}

namespace {

bool isPlainFile(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(tickets::nativePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES
        && !(attributes
             & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT));
}

} // namespace

backupfiles::Found BackupFolder::reachFolder(int *error)
{
    if (linkRefusedOnTheWay(m_folder))
        return backupfiles::Found::LinkRefused;
    const HANDLE folder = CreateFileW(tickets::nativePath(m_folder).c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        *error = tickets::errnoOfWindowsError(GetLastError());
        return backupfiles::Found::Unreachable;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(folder, &information)
        || !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(folder);
        return backupfiles::Found::NotAFolder;
    }
    const int held = ::_open_osfhandle(intptr_t(folder), _O_RDONLY);
    if (held < 0) {
        CloseHandle(folder);
        *error = EMFILE;
        return backupfiles::Found::Unreachable;
    }
    m_handle = tickets::FileDescriptor(held);
    return backupfiles::Found::Folder;
}

QStringList BackupFolder::plainFileNames() const
{
    QStringList names;
    const QStringList all = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : all) {
        if (isPlainFile(pathOf(name)))
            names << name;
    }
    return names;
}

int BackupFolder::openCopy(const QString &name) const
{
    if (!isPlainFile(pathOf(name)))
        return -1;
    FileBytes file;
    return openToRead(pathOf(name), file);
}

std::unique_ptr<tickets::PendingFile> BackupFolder::newCopy(const QString &name) const
{
    return std::make_unique<tickets::PendingFile>(fileNameBytes(m_folder), fileNameBytes(name));
}

bool BackupFolder::givesCopiesAway() const
{
    return false;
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
            removeFile(name);
    }
}

int BackupFolder::removeFile(const QString &name) const
{
    return platform::files::DeleteFileW(tickets::nativePath(pathOf(name)).c_str())
        ? 0
        : tickets::errnoOfWindowsError(GetLastError());
}

} // namespace tools
