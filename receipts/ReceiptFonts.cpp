// The receipt fonts as designed.
#include "receipts/ReceiptFonts.h"

#include "platform/widgets/Fonts.h"

namespace receipts {
namespace {

QFont timesNewRoman(int points, bool bold, bool italic)
{
    QFont font = platform::designedFont(platform::kTimesNewRoman);
    // The size must be in points: deviceFont scales these to the printer's resolution but leaves a
    // pixel size as it is.
    font.setPointSize(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace

ReceiptFonts standardReceiptFonts()
{
    constexpr bool bold = true;
    constexpr bool italic = true;
    // Filled by position, in the order title, date, header, caption, value.
    return {
        timesNewRoman(20, bold, !italic), timesNewRoman(16, !bold, italic),
        timesNewRoman(14, !bold, italic), timesNewRoman(12, bold, !italic),
        timesNewRoman(12, !bold, italic),
    };
}

} // namespace receipts
