// The whole-number value of a text, with the program's strict reading rules for each kind of
// text: typed by the user, shown by a number cell, a piece of a date.
#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace platform {

// Raised when a text is not a whole number; its message is what the error box shows.
class ConversionError : public std::exception
{
public:
    explicit ConversionError(QString offendingText);
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Optional leading spaces, an optional sign, then decimal digits, or hexadecimal digits
// after "$", "x", "X", "0x" or "0X" (a 32-bit pattern); nothing after the digits; the value
// must fit a signed 32-bit integer. Anything else throws ConversionError.
qint32 StrToInt(const QString &text);

// The same reading without throwing: false when the text is not a whole number.
bool tryStrToInt(QStringView text, qint32 &value);

// How a whole-number text may be written around its digits: the rule in which the program's
// readings of whole numbers differ, beside their range. In every form the digits are ASCII ones
// only (not those of another script, nor the full-width forms), at least one, and nothing may
// follow them.
enum class NumberForm {
    // The decimal digits alone, leading zeros allowed: the fixed-width pieces of a
    // DD.MM.YYYY date.
    Digits,
    // An optional "-", then decimal digits without a leading zero ("0" itself, never "-0"):
    // the text a number cell shows for its value, so that the cell shows the same text.
    Shown,
    // What a user types, as StrToInt reads it: leading spaces (U+0020 only), an optional "+"
    // or "-", then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X".
    Typed,
};

// The value of text written in form, when its magnitude is at most largest (which is not
// negative). In the typed form a negative value may also be -largest - 1, and hexadecimal
// digits give the bits of a two's-complement number of that range, so largest + 1 must be
// a power of two: with qint32's largest, "$FFFFFFFF" is -1 and "$100000000" is refused.
std::optional<qint64> readWholeNumber(QStringView text, NumberForm form, qint64 largest);

} // namespace platform
