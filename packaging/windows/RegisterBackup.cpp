// The backup copy that the daily task makes.
#include "RegisterBackup.h"

#include "Starter.h"

#include <windows.h>

namespace starter {

namespace {

bool missing(const std::wstring &path)
{
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

int backUpRegister(const std::wstring &registerFolder, const std::wstring &programFolder)
{
    if (registerFolder.empty() || programFolder.empty())
        return kBackupFailed;
    const std::wstring registerFile = registerFolder + L"\\base.dat";
    // Until Tolvik has been started once there is no register, and nothing to copy. Any
    // other reason the register cannot be seen is tolvik-register's to report.
    if (missing(registerFile))
        return 0;
    const std::wstring backups = registerFolder + L"\\backups";
    if (!CreateDirectoryW(backups.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return kBackupFailed;

    // What tolvik-register says of the last copy, kept where the shop can read it. It also
    // gives tolvik-register a standard output whatever handles the task gave this runner:
    // a report it cannot write fails the command even when the copy was made.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    const HANDLE log
        = CreateFileW((registerFolder + L"\\" + kBackupLogName).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ, &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return kBackupFailed;
    // Below normal priority: the copy must not slow the program down at the counter.
    const HANDLE process = startProgram(
        programFolder + L"\\tolvik-register.exe",
        L"backup " + quotedArgument(registerFile) + L" --to " + quotedArgument(backups),
        registerFolder, CREATE_NO_WINDOW | BELOW_NORMAL_PRIORITY_CLASS, log);
    CloseHandle(log);
    if (!process)
        return kBackupFailed;
    DWORD status = kBackupFailed;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0
        || !GetExitCodeProcess(process, &status))
        status = kBackupFailed;
    CloseHandle(process);
    return int(status);
}

} // namespace starter
