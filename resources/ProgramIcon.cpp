// The program's icon from its compiled-in sizes.
#include "resources/ProgramIcon.h"

#include <QDir>

namespace resources {

QIcon programIcon()
{
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons"));
    for (const QString &file : sizes.entryList(QDir::Files))
        icon.addFile(sizes.filePath(file));
    return icon;
}

} // namespace resources
