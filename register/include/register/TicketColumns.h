// Column numbers, header texts and the size of the ticket table.
#pragma once

#include <array>

namespace tickets {

enum Column : int {
    colTicketNo = 0,
    colClientName = 1,
    colClientPhone = 2,
    colPhoneModel = 3,
    colImei = 4,
    colBatteryNo = 5,
    colFault = 6,
    colIntakeDate = 7,
    colEstimatedPrice = 8,
    colReturnDate = 9,
    colStatus = 10,
    colKit = 11,
    colCost = 12,
    colCharged = 13,
    colReceiptMark = 14,
};

inline constexpr int kColumnCount = 15;
// Row 0 is the header row; tickets take rows 1 to kMaxTickets.
inline constexpr int kRowCount = 65535;
inline constexpr int kMaxTickets = kRowCount - 1;

inline constexpr std::array<const char16_t *, kColumnCount> kHeaderTexts = {
    u"№ кв.",         u"ФИО",         u"№ тел",   u"Модель телефона", u"IMEI", u"№ АКБ",
    u"Неисправность", u"Дата приема", u"Ор Цена", u"Дата возврата",   u"Гот.", u"Коплект",
    u"Себестоим",     u"Цена",        u"Кв",
};

} // namespace tickets
