// Prints the texts of the version resource of each program named on the command line, as
// Explorer's Properties and the Task Manager read them: one "Name=Value" line (UTF-8) for
// each text of the first translation the resource lists, after a line with the file's name.
// Ends with 1 when a program has no version resource or no translation.
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t *text, int length = -1)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), size, nullptr, nullptr);
    if (length < 0 && !bytes.empty())
        bytes.pop_back(); // the terminating zero
    return bytes;
}

void writeOut(const std::string &bytes)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written,
              nullptr);
}

bool printTexts(const wchar_t *file)
{
    writeOut(utf8(file) + "\n");
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0)
        return false;
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(file, 0, size, data.data()))
        return false;
    struct Translation
    {
        WORD language;
        WORD codePage;
    } *translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void **>(&translations), &length)
        || length < sizeof(Translation))
        return false;
    static const wchar_t *const names[]
        = {L"CompanyName",    L"FileDescription",  L"FileVersion", L"InternalName",
           L"LegalCopyright", L"OriginalFilename", L"ProductName", L"ProductVersion"};
    for (const wchar_t *name : names) {
        wchar_t key[96];
        wsprintfW(key, L"\\StringFileInfo\\%04x%04x\\%s", translations->language,
                  translations->codePage, name);
        wchar_t *value = nullptr;
        UINT characters = 0;
        if (VerQueryValueW(data.data(), key, reinterpret_cast<void **>(&value), &characters)
            && value != nullptr)
            writeOut(utf8(name) + "=" + utf8(value) + "\n");
    }
    return true;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    bool all = argc > 1;
    for (int i = 1; i < argc; ++i)
        all = printTexts(argv[i]) && all;
    return all ? 0 : 1;
}
