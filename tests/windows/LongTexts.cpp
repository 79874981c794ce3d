// The long-text register of the window tests.
#include "LongTexts.h"

#include "register/TicketColumns.h"

namespace windowtests {

namespace {

// Ticket n takes entry n % 5 here, so ticket 1 gets the second name and ticket 5 wraps round to
// the first.
const QStringList kClients = {
    QStringLiteral("Кузнецов Александр Вячеславович"),
    QStringLiteral("Преображенская Екатерина Владимировна"),
    QStringLiteral("Белозерский Константин Святославович"),
    QStringLiteral("Христофорова Анастасия Эдуардовна"),
    QStringLiteral("Шереметьев Вениамин Аркадьевич"),
};
// With 5 clients, 4 models and 3 faults, a combination of the three recurs only after 60 tickets,
// beyond the 30 made here.
const QStringList kModels = {
    QStringLiteral("SonyEricsson K790i Cyber-shot серебристый"),
    QStringLiteral("Nokia 6300 чёрный с царапинами на корпусе"),
    QStringLiteral("Samsung SGH-E250 раскладушка, синий"),
    QStringLiteral("Motorola RAZR V3 розовый, трещина на петле"),
};
const QStringList kFaults = {
    QStringLiteral("не включается после падения в воду"),
    QStringLiteral("не видит SIM-карту, пропадает сеть"),
    QStringLiteral("разбит дисплей, не работает подсветка"),
};
// It has as many entries as kFaults and the same index, so a given fault comes with the same kit
// each time.
const QStringList kKits = {
    QStringLiteral("ТА;АКБ;Зар"),
    QStringLiteral("ТА;АКБ"),
    QStringLiteral("ТА, чехол кожаный, карта памяти 2 ГБ"),
};

} // namespace

QList<tickets::RowCells> longTextTickets()
{
    using namespace tickets;
    QList<RowCells> rows;
    for (int n = 1; n <= kLongTextTickets; ++n) {
        RowCells cells;
        cells[colTicketNo] = QString::number(n);
        cells[colClientName] = kClients[n % kClients.size()];
        // arg replaces each %1 with the number padded to two digits: ticket 7 ends in 67-07 and
        // 2-07-07.
        cells[colClientPhone]
            = QStringLiteral("8 (912) 345-67-%1, рабочий 2-%1-%1").arg(n, 2, 10, QChar(u'0'));
        cells[colPhoneModel] = kModels[n % kModels.size()];
        // Adding 5000 keeps the tail at four digits, so the text has 15 digits for each ticket:
        // ticket 1 ends in 5001, ticket 30 in 5030.
        cells[colImei] = QStringLiteral("35467801234%1").arg(5000 + n);
        cells[colBatteryNo] = QStringLiteral("BST-33 Li-Pol 1100 мАч № %1").arg(n);
        cells[colFault] = kFaults[n % kFaults.size()];
        // The day stays within 01 to 28, valid in February 2009: ticket 27 gets the 28th, ticket
        // 28 starts again at the 1st.
        cells[colIntakeDate] = QStringLiteral("%1.02.2009").arg(n % 28 + 1, 2, 10, QChar(u'0'));
        cells[colEstimatedPrice] = QString::number(500 + 50 * n);
        // Each third ticket (3, 6, up to 30) has no return date, cost or charge and the status
        // "-". The four conditions must stay the same, or a row would be half filled.
        cells[colReturnDate] = n % 3 ? QStringLiteral("05.03.2009") : QString();
        cells[colStatus] = n % 3 ? QStringLiteral("OK") : QStringLiteral("-");
        cells[colKit] = kKits[n % kKits.size()];
        cells[colCost] = n % 3 ? QString::number(200 + 10 * n) : QString();
        cells[colCharged] = n % 3 ? QString::number(600 + 50 * n) : QString();
        cells[colReceiptMark] = QStringLiteral("+");
        rows << cells;
    }
    return rows;
}

tickets::ProgramVariables longTextVariables()
{
    tickets::ProgramVariables vars;
    // The rows use the numbers 1 to 30, so the next free one is 31.
    vars.NextTicketNo = kLongTextTickets + 1;
    vars.ReceiptFirm = QStringLiteral("ООО «Мобил-Сервис», Екатеринбург, ул. Ленина, 5");
    vars.ReceiptMaster = QStringLiteral("Мастер Кузнецов Александр Вячеславович");
    vars.ReceiptContacts = QStringLiteral("тел. 8 (343) 123-45-67, с 9 до 19 без выходных");
    return vars;
}

} // namespace windowtests
