// The ticket table: 15 text columns, row 0 the headers, tickets from row 1 on.
#pragma once

#include "register/PackedRows.h"
#include "register/TicketColumns.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringView>

#include <array>

namespace tickets {

// Cells are addressed as (column, row) with table row numbers, row 0 being the header row.
// As a model, model row m is table row m + 1 and the header row is the horizontal header.
// The ticket rows keep their cells in code page 1251, as the register file does; a cell is
// decoded when it is read as text, and texts are compared with cells byte for byte.
class TicketTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TicketTable(QObject *parent = nullptr);

    QString cell(int column, int row) const;
    // The same text as cell(): a decoded copy, not a view into the table.
    QString cellView(int column, int row) const { return cell(column, row); }
    // The text of a cell decoded into buffer, whose allocation is reused from row to row; valid
    // until buffer or the table changes.
    QStringView cellInto(int column, int row, QString &buffer) const;
    bool cellIsEmpty(int column, int row) const;
    void setCell(int column, int row, const QString &text);

    // Exact, case-sensitive comparisons of a cell with a text, made on the cells' bytes without
    // decoding them. The empty text begins every cell. A scan calls these with the same text
    // for every row: its bytes are worked out once, on the first call with it.
    bool cellStartsWith(int row, int column, QStringView text) const;
    bool cellEquals(int row, int column, QStringView text) const;
    // Whether the piece of a cell cut by position, as datePiece cuts it, is text; the same
    // byte comparison.
    bool cellPieceEquals(int row, int column, DatePiece piece, QStringView text) const;

    RowCells rowCells(int row) const;
    void setRowCells(int row, const RowCells &cells);
    void clearRow(int row);

    // Writes one row without telling the views; a caller that writes many rows, such as the
    // reading of the file, tells them once with announceRowsChanged.
    void setRowCellsQuietly(int row, const RowCells &cells);
    // The row's cells from the first 15 text fields of a register record, quietly too.
    void setRowFromRecordQuietly(int row, const char *record);
    void announceRowsChanged(int firstRow, int lastRow);
    // Moves rows first + 1 to last up by one row, all cells together, and empties row last;
    // quietly, like setRowCellsQuietly. Row first's old contents are dropped.
    void shiftRowsUpQuietly(int first, int last);

    // Writes the first 15 text fields of a register record, all their bytes, from a ticket
    // row: each cell cut to 50 bytes, zero bytes after it.
    void writeRecordFields(int row, char *record) const;

    static bool isValidRow(int row) { return row >= 0 && row < kRowCount; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    static bool isTicketRow(int row) { return row > 0 && row < kRowCount; }
    const CellPattern &patternFor(QStringView text) const;

    std::array<QString, kColumnCount> m_headers;
    PackedRows m_rows;
    mutable CellPattern m_pattern; // the text of the last comparison, in the code page
};

} // namespace tickets
