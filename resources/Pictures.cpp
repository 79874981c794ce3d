// Loading the compiled-in pictures.
#include "resources/Pictures.h"

namespace pictures {

QPixmap load(const QString &path)
{
    return QPixmap(path, "JPG");
}

} // namespace pictures
