// Fonts given as the character height in pixels, as the windows were designed.
#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace platform {

// The families the windows were designed with.
inline const QString kWindowFontFamily = QStringLiteral("MS Sans Serif");
inline const QString kTimesNewRoman = QStringLiteral("Times New Roman");
inline const QString kPalatinoLinotype = QStringLiteral("Palatino Linotype");

inline constexpr int kWindowFontPixels = 11;

enum FontStyle : unsigned { Plain = 0, Bold = 1, Italic = 2 };

// The family with its installed stand-in (Liberation Serif for Times New Roman, Liberation
// Sans for MS Sans Serif) as fallback.
QFont designedFont(const QString &family);

QFont pixelFont(const QString &family, int pixels, unsigned style = Plain);

// The window font every control uses unless it names its own.
QFont windowFont();

void setPixelFont(QWidget *widget, const QString &family, int pixels, unsigned style = Plain);

} // namespace platform
