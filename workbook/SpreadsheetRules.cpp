// The texts that become date and number cells.
#include "workbook/SpreadsheetRules.h"

namespace workbook {

bool spreadsheetHoldsDate(const QDate &date)
{
    return date.isValid() && date.year() > 1900;
}

std::optional<QDate> spreadsheetDate(QStringView text)
{
    // Exactly DD.MM.YYYY, the form of platform::DateText, which writeDate uses for the dates
    // a date cell cannot hold.
    if (text.size() != 10 || text[2] != u'.' || text[5] != u'.')
        return std::nullopt;
    int fields[3] = {0, 0, 0}; // day, month, year
    for (qsizetype i = 0, field = 0; i < text.size(); ++i) {
        if (i == 2 || i == 5) {
            ++field;
            continue;
        }
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        fields[field] = fields[field] * 10 + (text[i].unicode() - u'0');
    }
    const QDate date(fields[2], fields[1], fields[0]);
    if (!spreadsheetHoldsDate(date))
        return std::nullopt;
    return date;
}

std::optional<double> spreadsheetWholeNumber(QStringView text)
{
    const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
    if (digits.isEmpty() || digits.size() > 15 || (digits[0] == u'0' && digits.size() > 1))
        return std::nullopt;
    if (digits.size() != text.size() && digits == u"0")
        return std::nullopt;
    // Fifteen digits are below 2^53: the whole number and its double are the same.
    qint64 value = 0;
    for (QChar ch : digits) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        value = value * 10 + (ch.unicode() - u'0');
    }
    return double(digits.size() == text.size() ? value : -value);
}

} // namespace workbook
