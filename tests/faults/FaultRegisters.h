// Registers of known contents for the fault tests and their driver: every byte of such a
// register follows from its number of tickets, so a file can be told apart from a torn one.
#pragma once

#include "register/TicketContents.h"

#include <QByteArray>
#include <QString>

namespace faults {

// The cells of ticket number `ticketNo`, with texts of different lengths in every column.
tickets::RowCells ticketCells(int ticketNo);

// Fills rows 1 to `tickets` with tickets 1 to `tickets` and sets the counter and the header
// lines as a register of that many tickets has them.
void fillRegister(tickets::TicketContents &reg, int tickets);

// The bytes a save of fillRegister(reg, tickets) writes.
QByteArray registerBytes(int tickets);

// Whether bytes are exactly registerBytes(n) for some n; sets n when they are.
bool isRegisterOfSomeSize(const QByteArray &bytes, int *tickets = nullptr);

} // namespace faults
