// What the new-ticket dialog takes in, the checks it makes and the ticket row it writes.
#pragma once

#include "register/TicketCellValues.h"
#include "register/TicketColumns.h"

#include <QString>

#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace newticket {

using tickets::faultEntries;
using tickets::FaultEntry;
using tickets::kCustomEntry;
using tickets::kListSize;
using tickets::manufacturerEntries;

// The dialog's fields as the user left them.
struct Entry
{
    QString clientName;
    QString clientPhone;
    int makerIndex = 0;
    QString customMaker;
    QString model;
    QString imei;
    QString batteryNo;
    int faultIndex = 0;
    QString customFault;
    QString estimatedPrice;
    bool phoneHandedOver = true;
    bool batteryHandedOver = true;
    bool chargerHandedOver = false;
};

// The fields that must not be left empty, in the order they are checked.
enum class Field { ClientName, ClientPhone, CustomMaker, Model, Imei, CustomFault };

// What the user is told to enter when the field is empty.
QString missingMessage(Field field);

// The first field that stops the ticket, if any. Only a zero-length text counts as empty.
std::optional<Field> firstMissingField(const Entry &entry);

QString makerText(const Entry &entry);
QString faultText(const Entry &entry);
QString kitText(bool phone, bool battery, bool charger);

// The counter once the largest ticket number, 2147483647, has been given. The number after it
// does not fit the 32-bit counter, which holds it as its bit pattern from then on, in memory
// and in the register file; no new ticket is taken in with it.
inline constexpr qint32 kNumbersRunOut = std::numeric_limits<qint32>::min();

// The counter after the ticket numbered ticketNo.
qint32 counterAfter(qint32 ticketNo);
// The number a new ticket would get, as the dialog's title shows it.
QString nextNumberText(qint32 counter);

using Cells = std::vector<std::pair<tickets::Column, QString>>;

// The cells the new ticket's row receives, in the order they are written. The return date,
// cost, charge and receipt mark are left alone.
Cells ticketCells(const Entry &entry, qint32 ticketNo, const QString &intakeDate);

} // namespace newticket
