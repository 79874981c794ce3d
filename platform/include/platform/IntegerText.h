// The whole-number value of a text, with the program's strict reading rules.
#pragma once

#include <QString>

#include <exception>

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

} // namespace platform
