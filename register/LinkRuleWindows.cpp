// Owners of links and of their targets on Windows, by their security descriptors; the rule that
// judges them is RegisterPlace::linkFollowed().
#include "register/LinkRule.h"

#include "register/NativeFile.h"
#include "register/RegisterPlace.h"

#include <vector>

#include <aclapi.h>
#include <windows.h>

namespace tickets {
namespace {

using Sid = std::vector<BYTE>;

Sid copyOf(PSID sid)
{
    if (!sid || !IsValidSid(sid))
        return {};
    const auto *bytes = static_cast<const BYTE *>(sid);
    return Sid(bytes, bytes + GetLengthSid(sid));
}

// The owner of the file at path, or of the link itself; empty when it cannot be read.
Sid ownerOf(const std::wstring &path, bool ofTheLink)
{
    const NativeHandle file(CreateFileW(
        path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (ofTheLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
        nullptr));
    if (!file.isValid())
        return {};
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return {};
    Sid result = copyOf(owner);
    LocalFree(descriptor);
    return result;
}

// The administrators and the system stand for root.
bool isRoot(Sid &owner)
{
    const PSID sid = owner.data();
    return IsWellKnownSid(sid, WinBuiltinAdministratorsSid)
        || IsWellKnownSid(sid, WinLocalSystemSid);
}

bool isLink(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true; // a reparse point that cannot be told: taken as a link
    FindClose(search);
    return found.dwReserved0 == IO_REPARSE_TAG_SYMLINK
        || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
}

} // namespace

QString refusedLinkOnTheWay(const QString &path)
{
    const std::wstring full = nativePath(path);
    Sid user;
    // Each step of the way, from the first name after the drive or share on.
    for (std::size_t end = full.find(L'\\', 3);; end = full.find(L'\\', end + 1)) {
        const std::wstring step = full.substr(0, end);
        if (!step.empty() && step.back() != L'\\' && step.back() != L':' && isLink(step)) {
            if (user.empty())
                user = runningUserSid();
            // A link whose owner cannot be read belongs to no one the rule trusts.
            Sid linkOwner = ownerOf(step, true);
            if (linkOwner.empty()
                || !RegisterPlace::linkFollowed(linkOwner == user, isRoot(linkOwner),
                                                linkOwner == ownerOf(step, false)))
                return QString::fromStdWString(step);
        }
        if (end == std::wstring::npos)
            return {};
    }
}

QString followedPath(const QString &path)
{
    const std::wstring full = nativePath(path);
    const NativeHandle file(CreateFileW(
        full.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.isValid())
        return QString::fromStdWString(full);
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file.get(), final.data(),
                                                       DWORD(final.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return QString::fromStdWString(full);
        if (length < final.size()) {
            final.resize(length);
            break;
        }
        final.resize(length + 1);
    }
    // "\\?\C:\..." as the path it is; "\\?\UNC\server\..." as "\\server\...".
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return QString::fromStdWString(L"\\\\" + final.substr(8));
    if (final.rfind(L"\\\\?\\", 0) == 0)
        return QString::fromStdWString(final.substr(4));
    return QString::fromStdWString(final);
}

} // namespace tickets
