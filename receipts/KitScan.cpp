// The kit scan.
#include "receipts/KitScan.h"

#include "register/TicketCellValues.h"

using namespace tickets;

namespace receipts {
// One pass over the text: letters may come in any order, a repeated one changes nothing, and an
// empty text leaves all three flags false.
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

} // namespace receipts
