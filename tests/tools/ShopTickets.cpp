// The made-up shop.
#include "ShopTickets.h"

#include <QDate>
#include <QRandomGenerator>

namespace shoptickets {
namespace {

using namespace tickets;

// Every text the report reads as a whole number, and the empty cell.
const QStringList kAmounts = {
    QString(),
    QStringLiteral("150"),
    QStringLiteral("-20"),
    QStringLiteral("$1F"),
    QStringLiteral("+7"),
    QStringLiteral("  12"),
    QStringLiteral("0x10"),
    QStringLiteral("X0a"),
    QStringLiteral("2500"),
    QStringLiteral("0"),
};

const QDate kFirstIntake(2019, 11, 3);
// No ticket is taken in or handed back in these months.
const QDate kQuietFrom(2021, 2, 1);
// The last quiet day, not the first busy one: quiet() includes both ends.
const QDate kQuietUntil(2021, 4, 30);

bool quiet(const QDate &day)
{
    return day >= kQuietFrom && day <= kQuietUntil;
}

} // namespace

// The tickets depend only on count, and a smaller count gives the beginning of the same list,
// since every call starts from the same seed.
QList<QStringList> generatedTickets(int count)
{
    // All values come from this one sequence. Adding, removing or reordering a draw below changes
    // the tickets after it, and with them any expected figures.
    QRandomGenerator random(20261224);
    QList<QStringList> tickets;
    QDate intake = kFirstIntake;
    for (int i = 1; i <= count; ++i) {
        // Adds 0 or 1 day, so intake dates never go back and several tickets can share a day.
        intake = intake.addDays(random.bounded(2));
        // From 31 January 2021 the next step leads to 1 May 2021.
        while (quiet(intake))
            intake = intake.addDays(1);
        QStringList fields(18);
        fields[colTicketNo] = QString::number(i);
        const int client = int(random.bounded(300));
        fields[colClientName] = QStringLiteral("Клиент %1").arg(client);
        // Client 0 divides by both numbers and gets "-", as does 25; client 31 has no phone, and
        // client 7 gets "050 007".
        fields[colClientPhone] = client % 25 == 0 ? QStringLiteral("-")
            : client % 31 == 0                    ? QString()
                               : QStringLiteral("050 %1").arg(client, 3, 10, QLatin1Char('0'));
        fields[colPhoneModel] = QStringLiteral("Nokia %1").arg(random.bounded(10));
        const int phone = int(random.bounded(900));
        // Padded to 15 digits: phone 41 gives "350000000000041". Multiples of 40 stay without a
        // number.
        fields[colImei] = phone % 40 == 0
            ? QString()
            : QStringLiteral("35%1").arg(phone, 13, 10, QLatin1Char('0'));
        fields[colFault] = QStringLiteral("не вкл.");
        fields[colIntakeDate] = intake.toString(QStringLiteral("dd.MM.yyyy"));
        fields[colEstimatedPrice] = QStringLiteral("300");
        const QDate back = intake.addDays(random.bounded(40));
        // About eight in ten come back, 0 to 39 days after intake. A hand-back that would fall in
        // the quiet months isn't moved; the ticket stays open.
        if (random.bounded(10) < 8 && !quiet(back)) {
            fields[colReturnDate] = back.toString(QStringLiteral("dd.MM.yyyy"));
            fields[colStatus] = random.bounded(5) == 0 ? QStringLiteral("X") : QStringLiteral("OK");
            // Cost and charge are drawn separately, so either can be empty without the other.
            fields[colCost] = kAmounts[random.bounded(int(kAmounts.size()))];
            fields[colCharged] = kAmounts[random.bounded(int(kAmounts.size()))];
        } else {
            // Return date, cost and charge stay empty.
            fields[colStatus] = QStringLiteral("-");
        }
        fields[colKit] = QStringLiteral("телефон");
        fields[colReceiptMark] = QStringLiteral("+");
        // These three follow the table's columns, and cellsOf() leaves them out.
        fields[15] = QStringLiteral("Сервис «Мобайл»");
        fields[16] = QStringLiteral("Петров П.П.");
        fields[17] = QStringLiteral("050 111-22-33");
        tickets << fields;
    }
    return tickets;
}

RowCells cellsOf(const QStringList &fields)
{
    // value() gives an empty string past the end, so a shorter list leaves its last cells empty.
    RowCells cells;
    for (int c = 0; c < kColumnCount; ++c)
        cells[c] = fields.value(c);
    return cells;
}

int fillTable(TicketTable &table, const QList<QStringList> &tickets)
{
    // Raised before each use, so the first ticket goes to row 1 and an empty list returns 0.
    int row = 0;
    for (const QStringList &fields : tickets)
        table.setRowCellsQuietly(++row, cellsOf(fields));
    return row;
}

} // namespace shoptickets
