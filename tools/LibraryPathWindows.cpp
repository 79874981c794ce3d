// Narrow names on Windows: the ANSI code page, or the short name where it falls short.
#include "tools/LibraryPath.h"

#include "register/NativeFile.h"

#include <QDir>

#include <windows.h>

namespace tools {

QByteArray libraryPath(const QString &folder)
{
    const QString native = QDir::toNativeSeparators(folder);
    const QByteArray ansi = native.toLocal8Bit();
    if (QString::fromLocal8Bit(ansi) == native)
        return ansi;
    const std::wstring full = tickets::nativePath(folder);
    std::wstring shortPath(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length
            = GetShortPathNameW(full.c_str(), shortPath.data(), DWORD(shortPath.size()));
        if (length == 0)
            return ansi; // no short name: fopen() then fails, and the export says so
        if (length < shortPath.size()) {
            shortPath.resize(length);
            return QString::fromStdWString(shortPath).toLocal8Bit();
        }
        shortPath.resize(length);
    }
}

QByteArray libraryPath(const QString &folder, const QString &name)
{
    return libraryPath(folder) + '\\' + name.toLocal8Bit();
}

} // namespace tools
