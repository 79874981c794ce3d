// What the commands ask of a path before they act on it.
#pragma once

#include <QString>

namespace tools {

// Whether two names are one file, so that an export never writes over its own register.
bool sameFile(const QString &a, const QString &b);

// Whether path leads to a folder, its links followed.
bool isFolder(const QString &path);

// Whether a link on the way to the folder is one the register's link rule does not follow.
bool linkRefusedOnTheWay(const QString &folder);

// Whether something that may be a register is there: a regular file, or what cannot be told
// (a refused link, a folder that cannot be read); not nothing, and not a folder or device.
bool mayBeRegister(const QString &path);

} // namespace tools
