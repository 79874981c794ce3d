// Reading whole numbers from texts: those the user types and those the program writes.
#include "platform/IntegerText.h"

#include <limits>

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

// The value of an ASCII digit of base 10 or 16 (letters in either case), or -1.
int digitOf(QChar ch, unsigned base)
{
    const char16_t c = ch.unicode();
    int digit = -1;
    if (c >= u'0' && c <= u'9')
        digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
        digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        digit = c - u'A' + 10;
    return digit < int(base) ? digit : -1;
}

// The digit loop of every form: at least one digit of base, a value of at most largest.
std::optional<quint64> digitsValue(QStringView digits, unsigned base, quint64 largest)
{
    if (digits.isEmpty())
        return std::nullopt;
    // Past this, one more digit exceeds largest; checked before multiplying, so that a long
    // text never overflows.
    const quint64 beforeLastDigit = largest / base;
    quint64 value = 0;
    for (QChar ch : digits) {
        const int digit = digitOf(ch, base);
        if (digit < 0 || value > beforeLastDigit)
            return std::nullopt;
        value *= base;
        if (quint64(digit) > largest - value)
            return std::nullopt;
        value += quint64(digit);
    }
    return value;
}

// The hexadecimal digits of a typed number: the bits of a two's-complement number whose
// largest value is largest, then negated when the text has a "-".
std::optional<qint64> typedBits(QStringView digits, bool negative, quint64 largest)
{
    const quint64 modulus = 2 * (largest + 1);
    const std::optional<quint64> bits = digitsValue(digits, 16, modulus - 1);
    if (!bits)
        return std::nullopt;
    const quint64 pattern = negative ? (modulus - *bits) % modulus : *bits;
    return pattern > largest ? -qint64(modulus - pattern) : qint64(pattern);
}

// The hexadecimal digits of a typed text, after "$", "x", "X", "0x" or "0X"; none when the
// text has no such prefix.
std::optional<QStringView> hexadecimalDigits(QStringView rest)
{
    const char16_t first = rest.isEmpty() ? 0 : rest[0].unicode();
    if (first == u'$' || first == u'x' || first == u'X')
        return rest.sliced(1);
    if (first == u'0' && rest.size() > 1 && (rest[1] == u'x' || rest[1] == u'X'))
        return rest.sliced(2);
    return std::nullopt;
}

} // namespace

std::optional<qint64> readWholeNumber(QStringView text, NumberForm form, qint64 largest)
{
    Q_ASSERT(largest >= 0);
    const auto magnitude = quint64(largest);
    qsizetype pos = 0;
    bool negative = false;
    if (form == NumberForm::Typed) {
        while (pos < text.size() && text[pos] == u' ')
            ++pos;
        if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
            negative = text[pos] == u'-';
            ++pos;
        }
    } else if (form == NumberForm::Shown && text.startsWith(u'-')) {
        negative = true;
        ++pos;
    }
    const QStringView rest = text.sliced(pos);
    if (form == NumberForm::Typed) {
        Q_ASSERT((magnitude & (magnitude + 1)) == 0 && magnitude < (quint64(1) << 62));
        if (const std::optional<QStringView> hexadecimal = hexadecimalDigits(rest))
            return typedBits(*hexadecimal, negative, magnitude);
    }
    if (form == NumberForm::Shown && rest.startsWith(u'0') && (rest.size() > 1 || negative))
        return std::nullopt;
    // A two's-complement range holds one negative value more than positive ones.
    const bool oneMore = negative && form == NumberForm::Typed;
    const std::optional<quint64> value = digitsValue(rest, 10, magnitude + (oneMore ? 1 : 0));
    if (!value)
        return std::nullopt;
    return negative ? -qint64(*value) : qint64(*value);
}

bool tryStrToInt(QStringView text, qint32 &value)
{
    const std::optional<qint64> read
        = readWholeNumber(text, NumberForm::Typed, std::numeric_limits<qint32>::max());
    if (!read)
        return false;
    value = qint32(*read);
    return true;
}

qint32 StrToInt(const QString &text)
{
    qint32 value = 0;
    if (!tryStrToInt(text, value))
        throw ConversionError(text);
    return value;
}

} // namespace platform
