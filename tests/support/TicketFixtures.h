// Small ticket tables for the tests: a ticket of recognisable cells, and a few handed-back
// tickets for the period tests.
#pragma once

#include "register/TicketTable.h"

#include <QList>
#include <QStringList>

namespace testsupport {

// A ticket whose every cell names its column and number ("c3-7"), with the given status and
// hand-back date.
inline tickets::RowCells ticketCells(int number, const QString &status, const QString &returnDate)
{
    tickets::RowCells cells;
    for (int c = 0; c < tickets::kColumnCount; ++c)
        cells[c] = QStringLiteral("c%1-%2").arg(c).arg(number);
    cells[tickets::colTicketNo] = QString::number(number);
    cells[tickets::colStatus] = status;
    cells[tickets::colReturnDate] = returnDate;
    return cells;
}

// count tickets for the grid's tests: ticket r has the number r·11 (11, 22, ...), so that a
// search for one digit finds one row, and the client «Клиент r».
inline QList<tickets::RowCells> ticketsNumberedByElevens(int count)
{
    QList<tickets::RowCells> rows;
    for (int r = 1; r <= count; ++r) {
        tickets::RowCells cells;
        cells[tickets::colTicketNo] = QString::number(11 * r);
        cells[tickets::colClientName] = QStringLiteral("Клиент %1").arg(r);
        rows << cells;
    }
    return rows;
}

// A fixture row is "return date|cost|charged"; the other cells do not matter to the report.
inline void fillReturns(tickets::TicketTable &table, const QStringList &rows)
{
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList cells = rows[i].split(u'|');
        tickets::RowCells row;
        row[tickets::colTicketNo] = QString::number(i + 1);
        row[tickets::colReturnDate] = cells.value(0);
        row[tickets::colCost] = cells.value(1);
        row[tickets::colCharged] = cells.value(2);
        table.setRowCells(i + 1, row);
    }
}

// A shop's few tickets: two handed back on 15 March 2009, one the next day with nothing
// entered, one in April, one in 2010 with a hexadecimal cost, and one not handed back yet
// whose cost and charge are not whole numbers.
inline const QStringList kReturnsShop = {
    QStringLiteral("15.03.2009|100|250"), QStringLiteral("16.03.2009||"),
    QStringLiteral("15.03.2009|-40|10"),  QStringLiteral("01.04.2009|30|90"),
    QStringLiteral("15.03.2010|$10|+20"), QStringLiteral("|12 грн|abc"),
};

} // namespace testsupport
