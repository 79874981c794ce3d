// Taking a ticket in: what the new-ticket dialog hands over, the checks made on it and the
// ticket row it becomes.
#pragma once

#include "register/KitText.h"
#include "register/ProgramVariables.h"
#include "register/TicketCellValues.h"
#include "register/TicketColumns.h"
#include "register/TicketTable.h"

#include <QString>

#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace tickets {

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
    tickets::KitFlags handedOver {true, true, false};
};

// The fields that must not be left empty, in the order they are checked.
enum class Field { ClientName, ClientPhone, CustomMaker, Model, Imei, CustomFault };

// What the user is told to enter when the field is empty.
QString missingMessage(Field field);

// The first field that stops the ticket, if any. Only a zero-length text counts as empty.
std::optional<Field> firstMissingField(const Entry &entry);

QString makerText(const Entry &entry);
QString faultText(const Entry &entry);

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

// Why a ticket cannot be taken in although its fields are filled in.
enum class NoRoom {
    TableFull, // every ticket row of the table is taken
    NumbersRunOut, // the largest ticket number has been given
};

// The table has no row beyond the last ticket it can hold, and there is no number past the
// largest one: such a ticket is refused rather than lost or misnumbered.
std::optional<NoRoom> noRoomFor(const tickets::ProgramVariables &vars);

// What stops a ticket from being taken in, in the order it is checked: no room, then the first
// field left empty.
struct IntakeRefusal
{
    std::optional<NoRoom> noRoom;
    std::optional<Field> missingField;

    // What the user is told.
    QString message() const;
};

std::optional<IntakeRefusal> intakeRefusal(const tickets::ProgramVariables &vars,
                                           const Entry &entry);

// Writes the ticket as row RecordCount + 1 with the number NextTicketNo and the intake date
// TodayText, then advances RecordCount and NextTicketNo. The caller has checked the entry
// and the room; the save is the caller's too.
void appendTicket(tickets::TicketTable &table, tickets::ProgramVariables &vars, const Entry &entry);

} // namespace tickets
