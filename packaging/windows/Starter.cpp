// What the small Windows starters share.
#include "Starter.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace starter {

std::wstring registerFolder()
{
    PWSTR path = nullptr;
    std::wstring profile;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path)))
        profile = path;
    CoTaskMemFree(path);
    if (profile.empty())
        return {};
    return profile + L"\\Tolvik";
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

std::wstring quotedArgument(const std::wstring &argument)
{
    // The C runtime reads backslashes literally except before a quote, where each pair
    // is one backslash: those that end the argument are doubled so that they do not escape
    // the closing quote. A Windows path holds no quote of its own.
    std::wstring quoted = L"\"" + argument;
    const size_t lastOther = argument.find_last_not_of(L'\\');
    const size_t trailing = argument.size() - (lastOther == std::wstring::npos ? 0 : lastOther + 1);
    quoted.append(trailing, L'\\');
    return quoted + L"\"";
}

void *startProgram(const std::wstring &program, const std::wstring &arguments,
                   const std::wstring &folder, unsigned long creationFlags, void *output)
{
    std::wstring commandLine = quotedArgument(program);
    if (!arguments.empty())
        commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    HANDLE input = INVALID_HANDLE_VALUE;
    if (output) {
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                            OPEN_EXISTING, 0, nullptr);
        if (input == INVALID_HANDLE_VALUE)
            return nullptr;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION process = {};
    const bool started
        = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, output != nullptr,
                         creationFlags, nullptr, folder.c_str(), &startup, &process);
    if (input != INVALID_HANDLE_VALUE)
        CloseHandle(input);
    if (!started)
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

} // namespace starter
