// The kit scan.
#include "KitScan.h"

namespace receipts {
namespace {

constexpr char16_t kPhoneLetter = u'Т';
constexpr char16_t kBatteryLetter = u'К';
constexpr char16_t kChargerLetter = u'З';

} // namespace

KitFlags scanKit(QStringView kitText)
{
    KitFlags flags;
    for (const QChar c : kitText) {
        if (c == kPhoneLetter)
            flags.phone = true;
        else if (c == kBatteryLetter)
            flags.battery = true;
        else if (c == kChargerLetter)
            flags.charger = true;
    }
    return flags;
}

} // namespace receipts
