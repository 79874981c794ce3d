// Paths for libxlsxwriter, a C library that opens its files with fopen(), which takes the
// system's narrow names: the file system's own bytes on POSIX, the ANSI code page on Windows.
#pragma once

#include <QByteArray>
#include <QString>

namespace tools {

// The narrow name of an existing folder, and of a file to be made in it (name is ASCII).
// On Windows a folder whose name the ANSI code page cannot hold (a user's name in another
// script in the temporary folder's path) is given by its short 8.3 name, which it can.
QByteArray libraryPath(const QString &folder);
QByteArray libraryPath(const QString &folder, const QString &name);

} // namespace tools
