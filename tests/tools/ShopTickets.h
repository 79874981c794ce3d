// A made-up shop's tickets over a few years, the same ones every time: returning clients and
// phones, tickets still in the shop, every whole-number form the period report reads, and
// three months in which nothing happened at all.
#pragma once

#include "register/TicketTable.h"

#include <QList>
#include <QStringList>

#include <vector>

namespace shoptickets {

// Each ticket as the 18 fields of its record (15 cells, then firm, master, contacts).
QList<QStringList> generatedTickets(int count);

// The tickets in a ticket table from row 1 on; returns the number of tickets.
int fillTable(tickets::TicketTable &table, const QList<QStringList> &tickets);

tickets::RowCells cellsOf(const QStringList &fields);

} // namespace shoptickets
