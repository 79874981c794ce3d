// Date, time and number texts.
#include "platform/TextFormats.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string_view>

namespace platform {

// Formats dates, times and numbers as text. Dates have a fixed pattern, while times and the
// decimal separator follow the system locale. A double is first written in scientific form, then
// split into its significant digits and decimal exponent, from which the final text is laid out
// with no thousands grouping.
QString DateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString TimeText(const QTime &time)
{
    QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    if (!format.contains(u's')) {
        const qsizetype minutes = format.lastIndexOf(QStringLiteral("mm"));
        // Seconds go right after the minutes, so a trailing AM/PM mark stays last: "h:mm AP"
        // becomes "h:mm:ss AP".
        if (minutes >= 0)
            format.insert(minutes + 2, QStringLiteral(":ss"));
        else
            format = QStringLiteral("HH:mm:ss");
    }
    return QLocale::system().toString(time, format);
}

QString DecimalSeparator()
{
    return QLocale::system().decimalPoint();
}

QString NumberText(qint64 value)
{
    return QString::number(value);
}

QString NumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero also compares equal here, so it loses its sign.
    if (value == 0.0)
        return QStringLiteral("0");

    // The digits come from std::to_chars, which never looks at the C library's locale: the
    // application sets that locale at start-up, and under ru_RU printf writes a comma.
    constexpr int kPrecision = 15;
    char buffer[64];
    // The precision counts digits after the point, so 14 gives 15 significant digits.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                            std::chars_format::scientific, kPrecision - 1);
    if (error != std::errc())
        return QString();
    // buffer: [-]d.dddddddddddddde[+-]XX
    const std::string_view written(buffer, end - buffer);
    const bool negative = written.front() == '-';
    const std::size_t e = written.find('e');
    QString digits;
    for (char c : written.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
        if (c != '.')
            digits.append(QLatin1Char(c));
    }
    int exponent = 0;
    std::string_view exponentText = written.substr(e + 1);
    // from_chars does not accept a leading plus sign.
    if (exponentText.front() == '+')
        exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    // 1500 arrives as 1.50000000000000e+03 and leaves digits "15" with exponent 3.
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    const QString point = DecimalSeparator();
    QString text = negative ? QStringLiteral("-") : QString();
    // Plain notation covers exponents -5 to 14: 0.00001 is written out, 0.000001 becomes 1E-6.
    if (exponent >= kPrecision || exponent < -5) {
        text += digits.left(1);
        if (digits.size() > 1)
            text += point + digits.mid(1);
        text += QStringLiteral("E") + QString::number(exponent);
        return text;
    }
    if (exponent < 0) {
        // 0.00025 has digits "25" and exponent -4, so three zeros follow the point.
        text += QStringLiteral("0") + point + QString(-exponent - 1, u'0') + digits;
        return text;
    }
    const int integerDigits = exponent + 1;
    if (digits.size() <= integerDigits) {
        // Restores stripped zeros: "15" with four integer digits becomes 1500.
        text += digits + QString(integerDigits - digits.size(), u'0');
        return text;
    }
    text += digits.left(integerDigits) + point + digits.mid(integerDigits);
    return text;
}

} // namespace platform
