// Writing what a command made to the file its --output names, as a careful shell's ">"
// would: a regular file is replaced only once the new one is complete, keeping its mode,
// owner and group; a named pipe or a character device is written into; a new file gets
// 0666 less the umask. A link is followed by the register's rule; anything else is refused.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace tools {

// Returns false with a message for the user in *error; what path named is then as it was.
bool writeOutput(const QString &path, QByteArrayView bytes, QString *error);

} // namespace tools
