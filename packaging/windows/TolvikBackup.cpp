// The daily backup copy of the user's register, %USERPROFILE%\Tolvik\base.dat, into
// %USERPROFILE%\Tolvik\backups, that the Task Scheduler task of the installer starts.
// tolvik-register.exe is a console program: started by the task itself it would open a
// console window on the user's desktop every day. This window program starts it with no
// console window, waits for it and ends with its exit status, which the Task Scheduler
// shows as the task's last result.
#include "Starter.h"

#include <windows.h>

#include <string>

namespace {

// What tolvik-register ends with when a copy could not be made.
constexpr int kExitFailed = 2;

bool missing(const std::wstring &path)
{
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const std::wstring folder = starter::registerFolder();
    if (folder.empty())
        return kExitFailed;
    const std::wstring registerFile = folder + L"\\base.dat";
    // Until Tolvik has been started once there is no register, and nothing to copy. Any
    // other reason the register cannot be seen is tolvik-register's to report.
    if (missing(registerFile))
        return 0;
    const std::wstring backups = folder + L"\\backups";
    if (!CreateDirectoryW(backups.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return kExitFailed;

    // Below normal priority: the copy must not slow the program down at the counter.
    const HANDLE process
        = starter::startProgram(starter::ownFolder() + L"\\tolvik-register.exe",
                                L"backup " + starter::quotedArgument(registerFile) + L" --to "
                                    + starter::quotedArgument(backups),
                                folder, CREATE_NO_WINDOW | BELOW_NORMAL_PRIORITY_CLASS);
    if (!process)
        return kExitFailed;
    DWORD status = kExitFailed;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0
        || !GetExitCodeProcess(process, &status))
        status = kExitFailed;
    CloseHandle(process);
    return int(status);
}
