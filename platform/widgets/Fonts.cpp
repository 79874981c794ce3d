// Pixel-height fonts.
#include "platform/widgets/Fonts.h"

#include <QWidget>

namespace platform {

namespace {

// Metric-compatible stand-ins where the designed fonts are not installed.
QStringList familiesFor(const QString &family)
{
    if (family == kTimesNewRoman)
        return {family, QStringLiteral("Liberation Serif")};
    if (family == kWindowFontFamily)
        return {family, QStringLiteral("Liberation Sans")};
    return {family};
}

} // namespace

QFont designedFont(const QString &family)
{
    QFont font(family);
    // setFamilies replaces the whole family list, so the list has to name the requested family
    // again.
    font.setFamilies(familiesFor(family));
    return font;
}

QFont pixelFont(const QString &family, int pixels, unsigned style)
{
    QFont font = designedFont(family);
    font.setPixelSize(pixels);
    // style is a set of FontStyle bits: Bold | Italic is 3 and sets both, Plain is 0 and clears
    // both.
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
