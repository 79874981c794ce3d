// Pixel-height fonts.
#include "Fonts.h"

#include <QWidget>

namespace platform {

// Builds fonts whose height is given in pixels rather than points; the window font and the widget
// setter both go through pixelFont, and a null widget is skipped.
QFont pixelFont(const QString &family, int pixels, unsigned style)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(style & Bold);
    font.setItalic(style & Italic);
    return font;
}

QFont windowFont()
{
    return pixelFont(kWindowFontFamily, kWindowFontPixels);
}

void setPixelFont(QWidget *widget, const QString &family, int pixels, unsigned style)
{
    if (widget)
        widget->setFont(pixelFont(family, pixels, style));
}

} // namespace platform
