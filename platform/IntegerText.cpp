// Reading whole numbers from texts typed by the user.
#include "platform/IntegerText.h"

#include <cstdint>

namespace platform {

// Reads a signed 32-bit integer, decimal or hexadecimal, from text. tryStrToInt skips leading
// spaces, takes one optional sign, picks the base from the prefix and hands the remaining digits
// to one of two readers, which return false and leave value unchanged on bad input. StrToInt turns
// that failure into a ConversionError quoting the whole text.
ConversionError::ConversionError(QString offendingText)
    : m_message(QStringLiteral("'%1' is not a valid integer value").arg(offendingText))
    , m_utf8(m_message.toUtf8())
{
}

namespace {

int hexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool readHex(QStringView digits, bool negative, qint32 &value)
{
    if (digits.isEmpty())
        return false;
    std::uint32_t pattern = 0;
    for (QChar ch : digits) {
        const int digit = hexDigit(ch);
        // Above 0x0FFFFFFF the top four bits are in use and another shift would lose them; leading
        // zeros do not count against this.
        if (digit < 0 || pattern > 0x0FFFFFFFu)
            return false;
        pattern = (pattern << 4) | std::uint32_t(digit);
    }
    if (negative)
        pattern = 0u - pattern;
    // The 32 bits are taken as they stand: $FFFFFFFF gives -1, and -$FFFFFFFF gives 1.
    value = static_cast<qint32>(pattern);
    return true;
}

bool readDecimal(QStringView digits, bool negative, qint32 &value)
{
    if (digits.isEmpty())
        return false;
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (QChar ch : digits) {
        if (ch < u'0' || ch > u'9')
            return false;
        magnitude = magnitude * 10 + (ch.unicode() - '0');
        if (magnitude > limit)
            return false;
    }
    value = static_cast<qint32>(negative ? -magnitude : magnitude);
    return true;
}

} // namespace

bool tryStrToInt(QStringView text, qint32 &value)
{
    qsizetype pos = 0;
    // Only leading spaces are skipped; a trailing one fails as a non-digit.
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    const QStringView rest = text.mid(pos);
    const char16_t first = rest.isEmpty() ? 0 : rest[0].unicode();
    if (first == u'$' || first == u'x' || first == u'X')
        return readHex(rest.mid(1), negative, value);
    if (first == u'0' && rest.size() > 1 && (rest[1] == u'x' || rest[1] == u'X'))
        return readHex(rest.mid(2), negative, value);
    return readDecimal(rest, negative, value);
}

qint32 StrToInt(const QString &text)
{
    qint32 value = 0;
    if (!tryStrToInt(text, value))
        throw ConversionError(text);
    return value;
}

} // namespace platform
