// Narrow names on POSIX: the very bytes of the name.
#include "tools/LibraryPath.h"

#include "tools/FileName.h"

namespace tools {

QByteArray libraryPath(const QString &folder)
{
    return fileNameBytes(folder);
}

QByteArray libraryPath(const QString &folder, const QString &name)
{
    return fileNameBytes(folder) + '/' + fileNameBytes(name);
}

} // namespace tools
