// The maker and fault lists.
#include "register/TicketCellValues.h"

namespace tickets {

// Supplies two fixed choice lists whose entries are told apart by position, so a reorder changes
// what an index means. Each list is built on the first call and lives until the program ends,
// which keeps the returned references good. Both end in a catch-all entry, "другой" for makers and
// "другое" for faults.
const std::array<QString, kListSize> &manufacturerEntries()
{
    // With too few entries this would still compile and end in empty strings; with too many it
    // would not compile.
    static const std::array<QString, kListSize> entries = {
        QStringLiteral("Nokia"),     QStringLiteral("Siemens"),      QStringLiteral("SonyEricsson"),
        QStringLiteral("Samsung"),   QStringLiteral("Motorola"),     QStringLiteral("Ericsson"),
        QStringLiteral("Sony"),      QStringLiteral("Fly"),          QStringLiteral("Sagem"),
        QStringLiteral("Panasonic"), QStringLiteral("Benq-Siemens"), QStringLiteral("Benq"),
        QStringLiteral("Philips"),   QStringLiteral("другой"),
    };
    return entries;
}

const std::array<FaultEntry, kListSize> &faultEntries()
{
    // Serves the faults whose two texts agree; the entry at index 8 is written out because its
    // texts differ.
    auto same = [](const QString &text) {
        return FaultEntry {text, text};
    };
    // The list shows one fault with a Ukrainian "є", as it always has; the ticket gets the
    // Russian spelling.
    static const std::array<FaultEntry, kListSize> entries = {
        same(QStringLiteral("не вкл.")),
        same(QStringLiteral("вода")),
        same(QStringLiteral("сеть")),
        same(QStringLiteral("кнопки")),
        same(QStringLiteral("дисплей")),
        same(QStringLiteral("шлейф")),
        same(QStringLiteral("корпус")),
        same(QStringLiteral("зависает")),
        FaultEntry {QStringLiteral("выключаєтся"), QStringLiteral("выключается")},
        same(QStringLiteral("микрофон")),
        same(QStringLiteral("звук динамика")),
        same(QStringLiteral("звук при разговоре")),
        same(QStringLiteral("Не видит SIM")),
        same(QStringLiteral("другое")),
    };
    return entries;
}

} // namespace tickets
