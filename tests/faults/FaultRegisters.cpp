// Registers of known contents for the fault tests and their driver.
#include "FaultRegisters.h"

#include "register/TicketRecord.h"

namespace faults {
namespace {

// Builds registers whose contents follow from the number of tickets alone, both as a filled table
// and as file bytes. ticketCells makes the cells of one ticket; fillRegister puts them in the
// table, and registerBytes encodes them through recordOf. Both ways must set the same header lines
// and next number, or a saved register would no longer match the expected bytes.
const QString kFirm = QStringLiteral("Сервис «Толвик», ул. Ленина 5");
const QString kMaster = QStringLiteral("Иванов Пётр Сергеевич");
const QString kContacts = QStringLiteral("+7 900 123-45-67");

// Each record carries the number that follows the whole register, not its own: ticket 2 of 5 gets
// 6.
tickets::TicketRecord recordOf(int ticketNo, int tickets)
{
    tickets::TicketRecord record;
    record.cells = ticketCells(ticketNo);
    record.receiptLines.firm = kFirm;
    record.receiptLines.master = kMaster;
    record.receiptLines.contacts = kContacts;
    record.nextTicketNo = tickets + 1;
    return record;
}

} // namespace

tickets::RowCells ticketCells(int ticketNo)
{
    const QString n = QString::number(ticketNo);
    // Ticket 6 gets six letters after its name, phone "+7 9000000006" and date "07.07.2009"; days
    // stop at 28, so the date exists in every month. The qint64 product keeps large ticket numbers
    // from overflowing int.
    return {
        n,
        QStringLiteral("Клиент %1 %2").arg(n, QString(ticketNo % 37, QChar(u'ж'))),
        QStringLiteral("+7 9%1").arg(ticketNo % 1000000000, 9, 10, QChar(u'0')),
        QStringLiteral("Nokia 33%1").arg(ticketNo % 100),
        QStringLiteral("35%1").arg(qint64(ticketNo) * 7919 % 10000000000000LL, 13, 10, QChar(u'0')),
        ticketNo % 3 ? QString() : QStringLiteral("BL-5C %1").arg(n),
        QStringLiteral("Не включается %1").arg(QString(ticketNo % 50, QChar(u'!'))),
        QStringLiteral("%1.%2.2009")
            .arg(ticketNo % 28 + 1, 2, 10, QChar(u'0'))
            .arg(ticketNo % 12 + 1, 2, 10, QChar(u'0')),
        QString::number(ticketNo % 5000),
        ticketNo % 2 ? QString() : QStringLiteral("01.01.2010"),
        ticketNo % 4 ? QStringLiteral("-") : QStringLiteral("OK"),
        QStringLiteral("ТА;АКБ;Зар"),
        ticketNo % 2 ? QString() : QString::number(ticketNo % 700),
        ticketNo % 2 ? QString() : QString::number(ticketNo % 900),
        ticketNo % 3 ? QStringLiteral("+") : QStringLiteral("-"),
    };
}

void fillRegister(tickets::TicketContents &reg, int tickets)
{
    for (int row = 1; row <= tickets; ++row)
        reg.table.setRowCellsQuietly(row, ticketCells(row));
    // The rows were set quietly, so this one call announces them all.
    reg.table.announceRowsChanged(1, tickets);
    reg.vars.RecordCount = tickets;
    reg.vars.NextTicketNo = tickets + 1;
    reg.vars.ReceiptFirm = kFirm;
    reg.vars.ReceiptMaster = kMaster;
    reg.vars.ReceiptContacts = kContacts;
}

QByteArray registerBytes(int tickets)
{
    // Starts uninitialized, so encodeRecord has to fill every byte of its record for the
    // comparisons to hold.
    QByteArray bytes(qsizetype(tickets) * tickets::kRecordSize, Qt::Uninitialized);
    for (int i = 0; i < tickets; ++i)
        tickets::encodeRecord(recordOf(i + 1, tickets), bytes.data() + i * tickets::kRecordSize);
    return bytes;
}

// Empty bytes pass as a register of 0 tickets. On false, *tickets is left as it was.
bool isRegisterOfSomeSize(const QByteArray &bytes, int *tickets)
{
    if (bytes.size() % tickets::kRecordSize != 0)
        return false;
    const int n = int(bytes.size() / tickets::kRecordSize);
    // A register of 5 cut to 3 whole records fails here: its records were made with next number 6,
    // where 4 is expected.
    if (bytes != registerBytes(n))
        return false;
    if (tickets)
        *tickets = n;
    return true;
}

} // namespace faults
