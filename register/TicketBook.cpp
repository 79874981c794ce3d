// The ticket operations, each with the save behind it.
#include "register/TicketBook.h"

#include "register/TicketCellValues.h"
#include "register/TicketDeletion.h"

namespace tickets {

TicketBook::TicketBook(QString fileName, QObject *parent)
    : QObject(parent)
    , m_file(std::move(fileName))
{
}

// Nothing here undoes the change in memory when the write fails; a caller that drops the result
// leaves the failure to saveFailed's listeners.
bool TicketBook::save()
{
    emit saveAttempted();
    if (m_file.save(m_register.table, m_register.vars))
        return true;
    emit saveFailed();
    return false;
}

RegisterFile::OpenResult TicketBook::open()
{
    return m_file.open(m_register.table, m_register.vars);
}

// A refusal leaves the register unchanged and unsaved. An empty result means the ticket is in the
// table, even if the save then failed.
std::optional<tickets::IntakeRefusal> TicketBook::takeIn(const tickets::Entry &entry)
{
    if (std::optional<tickets::IntakeRefusal> refusal
        = tickets::intakeRefusal(m_register.vars, entry))
        return refusal;
    tickets::appendTicket(m_register.table, m_register.vars, entry);
    save();
    return std::nullopt;
}

void TicketBook::recordOutcome(int row, const TicketOutcome &outcome)
{
    writeOutcome(m_register.table, row, outcome, m_register.vars.TodayText);
    save();
}

bool TicketBook::deleteTicket(int row)
{
    // removeTicket lowers RecordCount unconditionally, so the header row or a row without a ticket
    // number must be turned away first.
    if (!tickets::holdsTicket(m_register.table, row))
        return false;
    // With tickets in rows 1 to 5, deleting row 2 moves rows 3 to 5 up and empties row 5.
    tickets::removeTicket(m_register, row);
    save();
    return true;
}

void TicketBook::setReceiptLines(const QString &firm, const QString &master,
                                 const QString &contacts)
{
    m_register.vars.ReceiptFirm = firm;
    m_register.vars.ReceiptMaster = master;
    m_register.vars.ReceiptContacts = contacts;
    save();
}

// Changes only the table in memory, without a save of its own.
void TicketBook::markReceipt(int row, ReceiptMark mark)
{
    m_register.table.setCell(colReceiptMark, row,
                             mark == ReceiptMark::Printed ? kReceiptMarkPrinted
                                                          : kReceiptMarkNotPrinted);
}

} // namespace tickets
