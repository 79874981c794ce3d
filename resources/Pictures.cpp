// Loading the compiled-in pictures.
#include "Pictures.h"

namespace pictures {

QPixmap load(const QString &path)
{
    return QPixmap(path, "JPG");
}

} // namespace pictures
