// Loading the compiled-in pictures.
#include "resources/Pictures.h"

namespace resources {

QPixmap load(const QString &path)
{
    return QPixmap(path, "JPG");
}

} // namespace resources
