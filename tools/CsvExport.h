// The tickets as CSV for a spreadsheet: UTF-8 with a byte-order mark, ';' between cells,
// CRLF line ends, RFC 4180 quoting, the grid's column captions as the first line.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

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

    void addLine(const QStringView *cells);
    void addCell(QStringView text);
    void addCell(QByteArrayView bytes, const Utf8Table &utf8);

    QByteArray m_out;
};

} // namespace tools
