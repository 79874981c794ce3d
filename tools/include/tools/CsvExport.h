// The tickets as CSV for a spreadsheet: UTF-8 with a byte-order mark, ';' between cells,
// CRLF line ends, RFC 4180 quoting, the grid's column captions as the first line. A cell
// that a spreadsheet would run as a formula starts with an apostrophe, so that a client's
// name can never compute anything or open a link. The CSV is made into one buffer of a fixed
// size, which goes out each time it is full: memory holds neither the register nor the CSV.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>

namespace tools {

class CsvWriter
{
public:
    // Takes each full buffer of the CSV, in order; false when it could not be written.
    using Sink = std::function<bool(QByteArrayView)>;

    // The CSV of every ticket of a register file's bytes, in file order.
    static QByteArray exportRegister(const QByteArray &registerBytes);

    // Starts with the byte-order mark and the line of captions.
    explicit CsvWriter(Sink sink);
    ~CsvWriter();
    CsvWriter(const CsvWriter &) = delete;
    CsvWriter &operator=(const CsvWriter &) = delete;

    // The line of one ticket record.
    void addRecord(QByteArrayView record);
    // Gives the sink what is left; false when the sink failed, now or before.
    bool finish();

private:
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

    // Makes room for room bytes, giving the sink what the buffer holds when it has less.
    void reserve(qsizetype room);
    void addCell(QByteArrayView bytes);
    void flush();

    Sink m_sink;
    std::unique_ptr<char[]> m_buffer;
    char *m_end; // where the next byte goes
    const Utf8Table &m_utf8;
    bool m_failed = false;
};

} // namespace tools
