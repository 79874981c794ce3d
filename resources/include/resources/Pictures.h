// The program's pictures, compiled in.
#pragma once

#include <QPixmap>
#include <QString>

namespace resources {

inline const QString kSearch = QStringLiteral(":/pictures/search.jpg");
inline const QString kNew = QStringLiteral(":/pictures/new.jpg");
inline const QString kCancel = QStringLiteral(":/pictures/cancel.jpg");
inline const QString kOk = QStringLiteral(":/pictures/ok.jpg");
inline const QString kPrint = QStringLiteral(":/pictures/print.jpg");
inline const QString kProgram = QStringLiteral(":/pictures/tolvik.jpg");

// Loads one of the pictures above; an empty pixmap when the JPEG support is missing.
QPixmap load(const QString &path);

} // namespace resources
