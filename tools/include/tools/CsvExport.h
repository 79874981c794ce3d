// The tickets as CSV for a spreadsheet: UTF-8 with a byte-order mark, ';' between cells,
// CRLF line ends, RFC 4180 quoting, the grid's column captions as the first line. A cell
// that a spreadsheet would run as a formula starts with an apostrophe, so that a client's
// name can never compute anything or open a link.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tools {

class CsvWriter
{
public:
    // The CSV of every ticket of a register file's bytes, in file order.
    static QByteArray exportRegister(const QByteArray &registerBytes);

private:
    // Starts with the byte-order mark and the line of captions.
    CsvWriter();

    struct Utf8Table
    {
        struct Entry
        {
            char text[3];
            qint8 size;
        };
        Entry bytes[256];
    };
    static const Utf8Table &utf8Table();

    void addCell(QByteArrayView bytes, const Utf8Table &utf8);

    QByteArray m_out;
};

} // namespace tools
