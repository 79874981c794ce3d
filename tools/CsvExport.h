// The tickets as CSV for a spreadsheet: UTF-8 with a byte-order mark, ';' between cells,
// CRLF line ends, RFC 4180 quoting, the grid's column captions as the first line.
#pragma once

#include "TicketTable.h"

#include <QByteArray>
#include <QStringView>

namespace tools {

class CsvWriter
{
public:
    // Starts with the byte-order mark and the line of captions.
    CsvWriter();

    void addRow(const tickets::RowCells &cells);
    const QByteArray &bytes() const { return m_out; }

    // The CSV of every ticket of a register file's bytes, in file order.
    static QByteArray exportRegister(const QByteArray &registerBytes);

private:
    void addLine(const QStringView *cells);
    void addCell(QStringView text);

    QByteArray m_out;
};

} // namespace tools
