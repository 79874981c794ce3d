// Which of the three items handed over with the phone a ticket's kit text names.
#pragma once

#include <QStringView>

namespace receipts {

struct KitFlags
{
    bool phone = false;
    bool battery = false;
    bool charger = false;

    friend bool operator==(const KitFlags &, const KitFlags &) = default;
};

// Only the Cyrillic capitals Т (phone), К (battery) and З (charger) count, wherever they stand;
// lower-case letters and Latin look-alikes do not.
KitFlags scanKit(QStringView kitText);

} // namespace receipts
