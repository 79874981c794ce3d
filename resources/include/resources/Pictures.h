// The program's pictures, compiled in.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace resources {

inline const QString kSearch = QStringLiteral(":/pictures/search.jpg");
inline const QString kNew = QStringLiteral(":/pictures/new.jpg");
inline const QString kCancel = QStringLiteral(":/pictures/cancel.jpg");
inline const QString kOk = QStringLiteral(":/pictures/ok.jpg");
inline const QString kPrint = QStringLiteral(":/pictures/print.jpg");
inline const QString kProgram = QStringLiteral(":/pictures/tolvik.jpg");

// One of the pictures above at the size it is shown (in the windows' pixels), fitted with its
// proportions or stretched. Each picture is decoded once for each size it is shown at, at
// that size and the screen's pixel ratio, and the windows that show it share it. An empty
// pixmap when the JPEG support is missing.
QPixmap picture(const QString &path, QSize shown, Qt::AspectRatioMode fit = Qt::KeepAspectRatio);

} // namespace resources
