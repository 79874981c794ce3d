// Decoding the compiled-in pictures, once each at the size the windows show them.
#include "resources/Pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <map>
#include <tuple>

namespace resources {

QPixmap picture(const QString &path, QSize shown, Qt::AspectRatioMode fit)
{
    using Key = std::tuple<QString, int, int, int>;
    // Lives as long as the program: the windows that show the pictures do too.
    static std::map<Key, QPixmap> decoded;
    const Key key {path, shown.width(), shown.height(), int(fit)};
    if (const auto found = decoded.find(key); found != decoded.end())
        return found->second;

    QImageReader reader(path, "JPG");
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QSize full = reader.size();
    QPixmap pixmap;
    if (full.isValid() && !shown.isEmpty()) {
        const QSize target = full.scaled(shown * ratio, fit);
        // The decoder makes the smaller picture itself, without a full-size image first.
        reader.setScaledSize(target);
        QImage image = reader.read();
        if (!image.isNull() && image.size() != target)
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        pixmap = QPixmap::fromImage(std::move(image));
        pixmap.setDevicePixelRatio(ratio);
    }
    decoded.emplace(key, pixmap);
    return pixmap;
}

} // namespace resources
