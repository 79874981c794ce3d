// The kit text of a ticket (colKit): written from what was handed over with the phone, and
// read back for the receipt's kit line.
#pragma once

#include <QString>
#include <QStringView>

namespace tickets {

// What was handed over with the phone.
struct KitFlags
{
    bool phone = false;
    bool battery = false;
    bool charger = false;

    friend bool operator==(const KitFlags &, const KitFlags &) = default;
};

// "ТА", ";АКБ" and ";Зар" for the items handed over, in this order and with nothing between:
// empty when nothing was, beginning with the semicolon when the phone was not.
QString kitText(const KitFlags &kit);

// Which items a kit text names. Only the Cyrillic capitals Т (phone), К (battery) and З
// (charger) count, wherever they stand, so a kit text the user has rewritten by hand is read
// the same way; lower-case letters and Latin look-alikes do not.
KitFlags scanKit(QStringView kitText);

} // namespace tickets
