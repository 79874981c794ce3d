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

} // namespace tools
