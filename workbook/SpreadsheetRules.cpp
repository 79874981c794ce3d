// The texts that become date and number cells.
#include "workbook/SpreadsheetRules.h"

#include "platform/IntegerText.h"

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
    const auto number = [text](qsizetype from, qsizetype length) {
        return platform::readWholeNumber(text.mid(from, length), platform::NumberForm::Digits,
                                         9999);
    };
    const std::optional<qint64> day = number(0, 2), month = number(3, 2), year = number(6, 4);
    if (!day || !month || !year)
        return std::nullopt;
    const QDate date {int(*year), int(*month), int(*day)};
    if (!spreadsheetHoldsDate(date))
        return std::nullopt;
    return date;
}

std::optional<double> spreadsheetWholeNumber(QStringView text)
{
    // Fifteen digits are below 2^53: the whole number and its double are the same.
    constexpr qint64 kLargest = 999'999'999'999'999;
    const std::optional<qint64> value
        = platform::readWholeNumber(text, platform::NumberForm::Shown, kLargest);
    if (!value)
        return std::nullopt;
    return double(*value);
}

} // namespace workbook
