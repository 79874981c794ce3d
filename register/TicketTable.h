// The ticket table: 15 text columns, row 0 the headers, tickets from row 1 on.
#pragma once

#include "register/TicketColumns.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringView>

#include <array>
#include <vector>

namespace tickets {

using RowCells = std::array<QString, kColumnCount>;

// Cells are addressed as (column, row) with table row numbers, row 0 being the header row.
// As a model, model row m is table row m + 1 and the header row is the horizontal header.
// Only rows up to the last one ever written are stored, each as one string.
class TicketTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TicketTable(QObject *parent = nullptr);

    QString cell(int column, int row) const;
    // A view that stays valid until the row is next written.
    QStringView cellView(int column, int row) const;
    void setCell(int column, int row, const QString &text);

    // The first character of every stored cell of the column, 0 for an empty one: index i
    // is row i + 1, and the rows after the last stored one are empty. A scan of a whole
    // column for a prefix reads this one small array and looks at the cells of its
    // candidates only. Valid until the table is next written.
    QStringView leadingCharacters(int column) const;

    RowCells rowCells(int row) const;
    void setRowCells(int row, const RowCells &cells);
    void clearRow(int row);

    // Writes one row without telling the views; a caller that writes many rows, such as the
    // reading of the file, tells them once with announceRowsChanged.
    void setRowCellsQuietly(int row, const RowCells &cells);
    void announceRowsChanged(int firstRow, int lastRow);
    // Moves rows first + 1 to last up by one row, all cells together, and empties row last;
    // quietly, like setRowCellsQuietly. Row first's old contents are dropped.
    void shiftRowsUpQuietly(int first, int last);

    static bool isValidRow(int row) { return row >= 0 && row < kRowCount; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct StoredRow
    {
        QString text; // the cells, one after another
        std::array<quint32, kColumnCount + 1> ends {}; // ends[c + 1] is where cell c ends
    };

    void store(int row, const RowCells &cells);
    void makeStored(int row);
    void trimEmptyTail();

    std::array<QString, kColumnCount> m_headers;
    std::vector<StoredRow> m_rows; // index 0 is table row 1
    // Kept beside m_rows, row for row: the first character of each cell, column by column.
    std::array<std::vector<char16_t>, kColumnCount> m_leading;
};

} // namespace tickets
