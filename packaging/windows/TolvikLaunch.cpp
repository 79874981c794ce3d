// Starts Tolvik from the Start menu or the desktop in the user's own register folder,
// %USERPROFILE%\Tolvik. The program keeps base.dat in the folder it is started in, and a
// shortcut's working folder is fixed when it is installed, for every user alike.
#include "Starter.h"

#include <windows.h>

#include <string>

namespace {

int fail(const wchar_t *what)
{
    MessageBoxW(nullptr, what, L"Tolvik", MB_OK | MB_ICONERROR);
    return 1;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const std::wstring folder = starter::registerFolder();
    if (folder.empty())
        return fail(L"Не найдена папка пользователя");
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return fail(L"Не удалось создать папку Tolvik в папке пользователя");
        // An empty register, so that the very first start opens without the message that
        // the register could not be read. Only here: a register missing from an existing
        // folder is something the user should hear of.
        const HANDLE file = CreateFileW((folder + L"\\base.dat").c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }

    const HANDLE program
        = starter::startProgram(starter::ownFolder() + L"\\tolvik.exe", {}, folder, 0);
    if (!program)
        return fail(L"Не удалось запустить tolvik.exe");
    // Started from a shortcut, this process may take the foreground and the program it starts
    // may not, unless allowed: its first window, a message included, would open behind the
    // others.
    AllowSetForegroundWindow(GetProcessId(program));
    CloseHandle(program);
    return 0;
}
