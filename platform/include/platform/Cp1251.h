// Conversion between QString and the single-byte Windows Cyrillic code page 1251.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform {

// Characters the code page cannot represent become '?'. A character outside the
// Basic Multilingual Plane (a surrogate pair) becomes a single '?'.
QByteArray toCp1251(QStringView text);

// Writes the code page bytes of the characters of text to dst, at most maxBytes of them;
// returns the number of bytes written.
qsizetype writeCp1251(QStringView text, char *dst, qsizetype maxBytes);

// Appends the code page bytes of text to out; returns the number of bytes written.
qsizetype appendCp1251(QStringView text, QByteArray &out);

// Every byte maps to one character; the unassigned 0x98 maps to U+0098.
QString fromCp1251(QByteArrayView bytes);

// The code page byte of one character, or '?' when it has none.
char cp1251Byte(QChar ch);

} // namespace platform
