// Date, time and number texts.
#include "TextFormats.h"

#include <QLocale>

#include <cmath>
#include <cstdio>

namespace platform {

QString DateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString TimeText(const QTime &time)
{
    QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    if (!format.contains(u's')) {
        const qsizetype minutes = format.lastIndexOf(QStringLiteral("mm"));
        if (minutes >= 0)
            format.insert(minutes + 2, QStringLiteral(":ss"));
        else
            format = QStringLiteral("HH:mm:ss");
    }
    return QLocale::system().toString(time, format);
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
    if (value == 0.0)
        return QStringLiteral("0");

    constexpr int kPrecision = 15;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", kPrecision - 1, value);
    // buffer: [-]d.dddddddddddddde[+-]XX
    const bool negative = buffer[0] == '-';
    const char *p = buffer + (negative ? 1 : 0);
    QString digits;
    for (; *p && *p != 'e'; ++p) {
        if (*p != '.')
            digits.append(QLatin1Char(*p));
    }
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    const QString point = QLocale::system().decimalPoint();
    QString text = negative ? QStringLiteral("-") : QString();
    if (exponent >= kPrecision || exponent < -5) {
        text += digits.left(1);
        if (digits.size() > 1)
            text += point + digits.mid(1);
        text += QStringLiteral("E") + QString::number(exponent);
        return text;
    }
    if (exponent < 0) {
        text += QStringLiteral("0") + point + QString(-exponent - 1, u'0') + digits;
        return text;
    }
    const int integerDigits = exponent + 1;
    if (digits.size() <= integerDigits) {
        text += digits + QString(integerDigits - digits.size(), u'0');
        return text;
    }
    text += digits.left(integerDigits) + point + digits.mid(integerDigits);
    return text;
}

} // namespace platform
