// The kinds of file --output may name on Windows, each written the way that keeps it what it
// is: a file on a disk is replaced by ReplaceFileW, which keeps its attributes and access
// list, once the new one is complete and flushed (MoveFileExW when there is none yet); a file
// with other hard links is written in place, so that it stays the same file to all of them;
// a console, NUL or a pipe is written into. Links are followed by the link rule.
#include "tools/OutputFile.h"

#include "platform/FileCallsWindows.h"

#include "register/LinkRule.h"
#include "register/NativeFile.h"
#include "tools/FileName.h"
#include "tools/ToolText.h"

#include <cerrno>

#include <windows.h>

namespace tools {
namespace {

using tickets::NativeHandle;

const QString kCannotWrite = QStringLiteral("Не удалось записать");

bool failWith(const QString &path, DWORD windowsError, QString *error)
{
    *error = fileMessage(kCannotWrite, path, tickets::errnoOfWindowsError(windowsError));
    return false;
}

bool writeNew(const std::wstring &target, bool replacing, QByteArrayView bytes)
{
    tickets::finishInterruptedReplace(target);
    NativeHandle pending(tickets::createPending(target));
    bool written = pending.isValid() && tickets::writeWhole(pending.get(), bytes)
        && platform::files::FlushFileBuffers(pending.get());
    written = pending.close() && written && tickets::putInPlace(target, replacing);
    if (!written) {
        const DWORD error = GetLastError();
        platform::files::DeleteFileW(tickets::pendingPath(target).c_str());
        SetLastError(error);
    }
    return written;
}

bool writeInPlace(HANDLE file, QByteArrayView bytes)
{
    LARGE_INTEGER start = {};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && tickets::writeWhole(file, bytes)
        && platform::files::SetEndOfFile(file) && platform::files::FlushFileBuffers(file);
}

} // namespace

bool writeOutput(const QString &path, QByteArrayView bytes, QString *error)
{
    if (!tickets::refusedLinkOnTheWay(path).isEmpty()) {
        *error = QStringLiteral("%1 %2: %3").arg(kCannotWrite, quoted(path), linkRefusedReason());
        return false;
    }
    const std::wstring target = tickets::followedPath(path).toStdWString();
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = fileMessage(kCannotWrite, path, EISDIR);
        return false;
    }
    // Opened without emptying it, to learn what it is.
    NativeHandle existing(platform::files::CreateFileW(
        target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!existing.isValid()) {
        const DWORD openError = GetLastError();
        if (openError != ERROR_FILE_NOT_FOUND)
            return failWith(path, openError, error);
        return writeNew(target, false, bytes) || failWith(path, GetLastError(), error);
    }
    const DWORD type = GetFileType(existing.get());
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        if (!tickets::writeWhole(existing.get(), bytes))
            return failWith(path, GetLastError(), error);
        return existing.close() || failWith(path, GetLastError(), error);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(existing.get(), &info)) {
        *error = QStringLiteral("%1 %2: это не обычный файл, не канал и не устройство")
                     .arg(kCannotWrite, quoted(path));
        return false;
    }
    if (info.nNumberOfLinks > 1) {
        if (!writeInPlace(existing.get(), bytes))
            return failWith(path, GetLastError(), error);
        return existing.close() || failWith(path, GetLastError(), error);
    }
    existing.close();
    return writeNew(target, true, bytes) || failWith(path, GetLastError(), error);
}

} // namespace tools
