// Writing and reading kit texts.
#include "register/KitText.h"

#include "register/TicketCellValues.h"

namespace tickets {

// The separator goes before the battery and the charger whatever precedes them, so a kit without a
// phone starts with it.
QString kitText(const KitFlags &kit)
{
    QString text;
    if (kit.phone)
        text += kKitPhone;
    if (kit.battery)
        text += kKitSeparator + kKitBattery;
    if (kit.charger)
        text += kKitSeparator + kKitCharger;
    return text;
}

// Only the letters count, wherever they stand; other characters are skipped, and an empty text
// sets no flag.
KitFlags scanKit(QStringView kitText)
{
    KitFlags flags;
    for (const QChar c : kitText) {
        if (c == kKitPhoneLetter)
            flags.phone = true;
        else if (c == kKitBatteryLetter)
            flags.battery = true;
        else if (c == kKitChargerLetter)
            flags.charger = true;
    }
    return flags;
}

} // namespace tickets
