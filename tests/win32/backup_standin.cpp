// Stands in for tolvik-register.exe in the tests of the daily backup's runner: writes into
// standin.txt of its working folder its arguments, that folder, whether it has a console
// window and its priority class, one to a line; writes a line to its standard output and one
// to its standard error, as tolvik-register reports, and ends with 98 when it cannot (as
// tolvik-register fails when its report is lost), else with the status that status.txt there
// names (0 without it).
#include <windows.h>

#include <cstring>
#include <string>

namespace {

std::string utf8(const std::wstring &text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

int statusAsked()
{
    const HANDLE file = CreateFileW(L"status.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    char text[16] = {};
    DWORD read = 0;
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    return atoi(text);
}

bool writeLine(DWORD stream, const char *line)
{
    const HANDLE handle = GetStdHandle(stream);
    DWORD written = 0;
    return handle && handle != INVALID_HANDLE_VALUE
        && WriteFile(handle, line, DWORD(strlen(line)), &written, nullptr)
        && written == strlen(line);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    std::string report;
    for (int i = 1; i < argc; ++i)
        report += utf8(argv[i]) + "\n";
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    report += utf8(folder) + "\n";
    report += GetConsoleWindow() ? "console window\n" : "no console window\n";
    report += std::to_string(GetPriorityClass(GetCurrentProcess())) + "\n";
    const HANDLE file = CreateFileW(L"standin.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 99;
    DWORD written = 0;
    WriteFile(file, report.data(), DWORD(report.size()), &written, nullptr);
    CloseHandle(file);
    if (!writeLine(STD_OUTPUT_HANDLE, "report\n") || !writeLine(STD_ERROR_HANDLE, "warning\n"))
        return 98;
    return statusAsked();
}
