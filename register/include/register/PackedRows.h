// The ticket rows' cells as the register file keeps them: code page 1251 bytes, packed in one
// buffer, decoded only when something shows a cell.
#pragma once

#include "register/DatePieces.h"
#include "register/TicketColumns.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace tickets {

using RowCells = std::array<QString, kColumnCount>;

// Decodes code page bytes into text, reusing its allocation unless text's data is shared with
// a copy: a scan that decodes one cell after another into the same string allocates no new
// one for each. Returns text.
QStringView decodeInto(QByteArrayView bytes, QString &text);

// A text to compare cells with, in the code page once for a whole scan.
class CellPattern
{
public:
    CellPattern() = default;
    explicit CellPattern(QStringView text);

    const QString &text() const { return m_text; }
    // The code page bytes, valid when representable().
    QByteArrayView bytes() const { return m_bytes; }
    // Whether every character has a byte of its own in the code page; a text that has not
    // can only be the text of a cell kept as text.
    bool representable() const { return m_representable; }

private:
    QString m_text;
    QByteArray m_bytes;
    bool m_representable = true;
};

// Rows are numbered from 1, as in the ticket table. Each stored row is its 15 cells one after
// another, each a length byte and its code page bytes; a row rewritten is written anew at the
// end of the buffer, and the old bytes are reclaimed once they make up half of it. A cell
// whose text the code page cannot hold, or one longer than a length byte can say, is kept as
// text beside the buffer instead, so that it reads back exactly as it was written.
class PackedRows
{
public:
    // Rows 1 to storedRows() may hold something; every later row is empty.
    int storedRows() const { return int(m_slots.size()); }

    QString text(int column, int row) const;
    // The same text decoded into buffer, whose allocation is reused, so that a scan reading one
    // cell of many rows makes no new string for each; a cell kept as text is viewed where it is.
    // The view is valid until buffer or the rows change.
    QStringView textInto(int column, int row, QString &buffer) const;
    bool isEmpty(int column, int row) const;
    bool startsWith(int column, int row, const CellPattern &pattern) const;
    bool equals(int column, int row, const CellPattern &pattern) const;
    // Whether the piece of the cell's text cut by position, as datePiece cuts it, is pattern's
    // text; compared on the bytes, without decoding the cell.
    bool pieceEquals(int column, int row, DatePiece piece, const CellPattern &pattern) const;

    void setRow(int row, const RowCells &cells);
    void setCell(int column, int row, QStringView text);
    // Takes the row's cells from the first 15 text fields of a register record, as they are
    // there: a length byte and up to 50 bytes each (a larger length reads 50).
    void setRowFromRecord(int row, const char *record);
    // Writes the first 15 text fields of a record, all their bytes: each cell's first 50 bytes,
    // their count before them and zero bytes after them; a cell kept as text is written in the
    // code page, '?' for what it cannot hold. Nothing after the 15 fields is touched.
    void writeRecordFields(int row, char *record) const;

    // Moves rows first + 1 to last up by one row and empties row last; row first's cells are
    // dropped.
    void shiftUp(int first, int last);
    // Forgets the empty rows after the last one that holds something.
    void trimEmptyTail();

    // Bytes held for the cells, reclaimable ones included: for tests and measurements.
    qsizetype bufferSize() const { return m_bytes.size(); }

private:
    static constexpr std::uint32_t kNoBytes = UINT32_MAX;

    struct Slot
    {
        std::uint32_t offset = kNoBytes; // where the row's cells start in m_bytes
        std::uint16_t textCells = 0; // bit c: cell c is in m_texts, its packed form is empty
    };

    // A cell's bytes in the buffer: its length byte first.
    const unsigned char *packedCell(const Slot &slot, int column) const;
    const QString *textCell(int column, int row) const;
    const Slot *slotOf(int column, int row) const;
    void makeStored(int row);
    void dropRow(int row);
    static std::uint32_t textKey(int column, int row) { return std::uint32_t(row) << 4 | column; }
    qsizetype packedSize(const Slot &slot) const;
    void reclaimIfWorthIt();
    void reclaim();

    QByteArray m_bytes;
    qsizetype m_reclaimable = 0;
    std::vector<Slot> m_slots; // index 0 is row 1
    std::map<std::uint32_t, QString> m_texts; // by textKey
};

} // namespace tickets
