// Standard streams on Windows: a redirected one gets exactly the bytes written, as on Debian
// (the C runtime's text mode would turn every "\n" into "\r\n"), by WriteFile; a real
// console gets the text as UTF-16, which it shows whatever its code page. The arguments come
// from the wide command line, so that every file name arrives as typed.
#include "StandardStreamsNative.h"

#include "register/NativeFile.h"
#include "tools/StandardStreams.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tools {
namespace {

bool isConsole(HANDLE stream)
{
    DWORD mode = 0;
    return stream != nullptr && stream != INVALID_HANDLE_VALUE && GetConsoleMode(stream, &mode);
}

// 0, or the error number of the Windows error, which is errno too, as a failed write leaves
// it on Debian for the messages that name it.
int failed(DWORD windowsError)
{
    errno = tickets::errnoOfWindowsError(windowsError);
    return errno;
}

// Writes the bytes, which are UTF-8, to a standard stream; 0 or the error number.
int writeStream(DWORD which, QByteArrayView bytes)
{
    const HANDLE stream = GetStdHandle(which);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE)
        return failed(ERROR_INVALID_HANDLE);
    if (isConsole(stream)) {
        const std::wstring text = QString::fromUtf8(bytes).toStdWString();
        const wchar_t *at = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            DWORD written = 0;
            DWORD piece = DWORD(qMin<std::size_t>(left, 8192));
            // A character of two UTF-16 units goes to the console whole.
            if (piece < left && QChar::isHighSurrogate(at[piece - 1]))
                --piece;
            if (!WriteConsoleW(stream, at, piece, &written, nullptr) || written == 0)
                return failed(GetLastError());
            at += written;
            left -= written;
        }
        return 0;
    }
    // The bytes as they are, past the C runtime and its text mode.
    return tickets::writeWhole(stream, bytes) ? 0 : failed(GetLastError());
}

} // namespace

// What the C runtime itself writes there (a message of Qt's) keeps its bytes too.
void prepareStandardStreams()
{
    ::_setmode(_fileno(stdout), _O_BINARY);
    ::_setmode(_fileno(stderr), _O_BINARY);
}

QStringList commandArguments(int, char **)
{
    // Qt takes them from GetCommandLineW(): the ANSI argv has lost every character outside
    // the code page.
    return QCoreApplication::arguments().mid(1);
}

int streams::writeAll(Stream stream, QByteArrayView bytes)
{
    return writeStream(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, bytes);
}

int streams::closeOutput()
{
    return ::_close(1) == 0 ? 0 : errno;
}

} // namespace tools
