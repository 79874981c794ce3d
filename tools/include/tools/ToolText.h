// The texts tolvik-register shows: file names in quotes, system errors in Russian.
#pragma once

#include <QString>

namespace tools {

// A file name as the messages show it: «name».
QString quoted(const QString &name);

// What a system error number means, in a few Russian words ("нет доступа").
QString systemReason(int error);

// "what «name»: reason", the form of every message about a file.
QString fileMessage(const QString &what, const QString &name, int error);

// text with each control character (C0, DEL, C1) written as \xHH, so that a field or a file
// name shown on a terminal can neither move its cursor nor change its title. Code page byte
// 0x98 reads as U+0098, a C1 character, and is shown so too.
QString visibleText(QStringView text);

} // namespace tools
