// The values the program itself writes into ticket cells: the status texts, the parts of a
// kit text, the receipt marks, and the maker and fault lists a ticket is taken in with.
#pragma once

#include <QString>

#include <array>

namespace tickets {

// colStatus. A new ticket starts as not ready.
inline const QString kStatusNotReady = QStringLiteral("-");
inline const QString kStatusReady = QStringLiteral("OK");
inline const QString kStatusUnrepaired = QStringLiteral("X");

// colKit of a new ticket: the parts handed over, in this order, joined by kKitSeparator.
inline const QString kKitPhone = QStringLiteral("ТА");
inline const QString kKitBattery = QStringLiteral("АКБ");
inline const QString kKitCharger = QStringLiteral("Зар");
inline constexpr char16_t kKitSeparator = u';';
// The capitals that tell, wherever they stand in a kit text, which part was handed over.
inline constexpr char16_t kKitPhoneLetter = u'Т';
inline constexpr char16_t kKitBatteryLetter = u'К';
inline constexpr char16_t kKitChargerLetter = u'З';

// colReceiptMark: whether the intake receipt was printed.
inline const QString kReceiptMarkPrinted = QStringLiteral("+");
inline const QString kReceiptMarkNotPrinted = QStringLiteral("-");

// The maker and fault lists of the new-ticket dialog. Their last entry ("другой",
// "другое") takes its text from the custom field beside the list.
inline constexpr int kListSize = 14;
inline constexpr int kCustomEntry = kListSize - 1;

struct FaultEntry
{
    QString shown; // in the list
    QString stored; // in colFault
};

const std::array<QString, kListSize> &manufacturerEntries();
const std::array<FaultEntry, kListSize> &faultEntries();

} // namespace tickets
