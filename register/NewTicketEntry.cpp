// The new ticket's checks and row.
#include "register/NewTicketEntry.h"

#include "platform/TextFormats.h"

using namespace tickets;

namespace tickets {

QString missingMessage(Field field)
{
    switch (field) {
    case Field::ClientName:
        return QStringLiteral("Введите Ф.И.О.");
    case Field::ClientPhone:
        return QStringLiteral("Введите номер телефона клиента! Если у клиента нет контактного "
                              "номера телефона, введите в поле символ \"-\"");
    case Field::CustomMaker:
        return QStringLiteral("Введите производителя телефона");
    case Field::Model:
        return QStringLiteral("Введите модель телефона");
    case Field::Imei:
        return QStringLiteral("Введите IMEI");
    case Field::CustomFault:
        return QStringLiteral("Введите неисправность");
    }
    return {};
}

// The order of the checks decides which field is reported when several are empty. The custom maker
// and fault are required only while their index is kCustomEntry. Texts are not trimmed, so a
// single space counts as filled in.
std::optional<Field> firstMissingField(const Entry &entry)
{
    if (entry.clientName.isEmpty())
        return Field::ClientName;
    if (entry.clientPhone.isEmpty())
        return Field::ClientPhone;
    if (entry.makerIndex == kCustomEntry && entry.customMaker.isEmpty())
        return Field::CustomMaker;
    if (entry.model.isEmpty())
        return Field::Model;
    if (entry.imei.isEmpty())
        return Field::Imei;
    if (entry.faultIndex == kCustomEntry && entry.customFault.isEmpty())
        return Field::CustomFault;
    return std::nullopt;
}

namespace {

// The list entries take the indexes from 0 up to kCustomEntry - 1; a negative index is not an
// entry.
bool isListEntry(int index)
{
    return index >= 0 && index < kCustomEntry;
}

} // namespace

// An index that is neither the custom entry nor in the list gives an empty text instead of reading
// outside the entries.
QString makerText(const Entry &entry)
{
    if (entry.makerIndex == kCustomEntry)
        return entry.customMaker;
    return isListEntry(entry.makerIndex) ? manufacturerEntries()[entry.makerIndex] : QString();
}

QString faultText(const Entry &entry)
{
    if (entry.faultIndex == kCustomEntry)
        return entry.customFault;
    return isListEntry(entry.faultIndex) ? faultEntries()[entry.faultIndex].stored : QString();
}

// Adding 1 to the largest qint32 would overflow, so kNumbersRunOut marks the end: 2147483646 gives
// 2147483647, and that gives the marker.
qint32 counterAfter(qint32 ticketNo)
{
    return ticketNo == std::numeric_limits<qint32>::max() ? kNumbersRunOut : ticketNo + 1;
}

// Once the numbers have run out, the text is 2147483648, one past the last number, worked out in
// 64 bits because qint32 cannot hold it.
QString nextNumberText(qint32 counter)
{
    if (counter == kNumbersRunOut)
        return platform::NumberText(qint64(std::numeric_limits<qint32>::max()) + 1);
    return platform::NumberText(qint64(counter));
}

// Maker and model share one cell, joined by a space. Columns not listed here are left untouched by
// appendTicket.
Cells ticketCells(const Entry &entry, qint32 ticketNo, const QString &intakeDate)
{
    return {
        {colTicketNo, platform::NumberText(qint64(ticketNo))},
        {colClientName, entry.clientName},
        {colClientPhone, entry.clientPhone},
        {colPhoneModel, makerText(entry) + u' ' + entry.model},
        {colImei, entry.imei},
        {colBatteryNo, entry.batteryNo},
        {colFault, faultText(entry)},
        {colIntakeDate, intakeDate},
        {colEstimatedPrice, entry.estimatedPrice},
        {colStatus, kStatusNotReady},
        {colKit, kitText(entry.handedOver)},
    };
}

// A full table is reported ahead of used-up numbers when both hold; no value means there is room.
std::optional<NoRoom> noRoomFor(const ProgramVariables &vars)
{
    if (vars.RecordCount >= kMaxTickets)
        return NoRoom::TableFull;
    if (vars.NextTicketNo == kNumbersRunOut)
        return NoRoom::NumbersRunOut;
    return std::nullopt;
}

QString IntakeRefusal::message() const
{
    if (noRoom == NoRoom::TableFull)
        return QStringLiteral("Нет места для новой квитанции: в базе уже %1 квитанции")
            .arg(kMaxTickets);
    if (noRoom == NoRoom::NumbersRunOut)
        return QStringLiteral("Нет свободного номера для новой квитанции");
    return missingField ? missingMessage(*missingField) : QString();
}

// Room is checked before the fields, so nobody is asked to complete an entry that could not be
// stored. A refusal carries one reason, and the other stays empty.
std::optional<IntakeRefusal> intakeRefusal(const ProgramVariables &vars, const Entry &entry)
{
    if (const std::optional<NoRoom> noRoom = noRoomFor(vars))
        return IntakeRefusal {noRoom, std::nullopt};
    if (const std::optional<Field> missing = firstMissingField(entry))
        return IntakeRefusal {std::nullopt, missing};
    return std::nullopt;
}

// Checks nothing itself: intakeRefusal has to have returned no refusal for the same variables
// first. Rows count from 1, so with 12 records the ticket goes into row 13.
void appendTicket(TicketTable &table, ProgramVariables &vars, const Entry &entry)
{
    const int row = vars.RecordCount + 1;
    for (const auto &[column, text] : ticketCells(entry, vars.NextTicketNo, vars.TodayText))
        table.setCell(column, row, text);
    ++vars.RecordCount;
    // Moved on only after the cells are written, since they take their ticket number from it.
    vars.NextTicketNo = counterAfter(vars.NextTicketNo);
}

} // namespace tickets
