// Starts Tolvik from the Start menu or the desktop in the user's own register folder,
// %USERPROFILE%\Tolvik. The program keeps base.dat in the folder it is started in, and a
// shortcut's working folder is fixed when it is installed, for every user alike.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace {

std::wstring userProfile()
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path)))
        result = path;
    CoTaskMemFree(path);
    return result;
}

std::wstring ownFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L'\\'));
}

int fail(const wchar_t *what)
{
    MessageBoxW(nullptr, what, L"Tolvik", MB_OK | MB_ICONERROR);
    return 1;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const std::wstring profile = userProfile();
    if (profile.empty())
        return fail(L"Не найдена папка пользователя");
    const std::wstring folder = profile + L"\\Tolvik";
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

    const std::wstring program = ownFolder() + L"\\tolvik.exe";
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process))
        return fail(L"Не удалось запустить tolvik.exe");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
