// Ticket table storage and its model interface for the grid.
#include "TicketTable.h"

#include <algorithm>

namespace tickets {

TicketTable::TicketTable(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QStringView TicketTable::cellView(int column, int row) const
{
    if (column < 0 || column >= kColumnCount || row < 0)
        return {};
    if (row == 0)
        return m_headers[column];
    const std::size_t index = std::size_t(row) - 1;
    if (index >= m_rows.size())
        return {};
    const StoredRow &stored = m_rows[index];
    return QStringView(stored.text)
        .mid(stored.ends[column], stored.ends[column + 1] - stored.ends[column]);
}

QString TicketTable::cell(int column, int row) const
{
    return cellView(column, row).toString();
}

RowCells TicketTable::rowCells(int row) const
{
    RowCells cells;
    for (int c = 0; c < kColumnCount; ++c)
        cells[c] = cell(c, row);
    return cells;
}

void TicketTable::store(StoredRow &row, const RowCells &cells)
{
    qsizetype length = 0;
    for (const QString &text : cells)
        length += text.size();
    row.text.clear();
    row.text.reserve(length);
    row.ends[0] = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        row.text += cells[c];
        row.ends[c + 1] = quint32(row.text.size());
    }
    row.text.squeeze();
}

TicketTable::StoredRow *TicketTable::storedRow(int row)
{
    const std::size_t index = std::size_t(row) - 1;
    if (index >= m_rows.size())
        m_rows.resize(index + 1);
    return &m_rows[index];
}

void TicketTable::trimEmptyTail()
{
    while (!m_rows.empty() && m_rows.back().text.isEmpty())
        m_rows.pop_back();
}

void TicketTable::setCell(int column, int row, const QString &text)
{
    if (column < 0 || column >= kColumnCount || !isValidRow(row))
        return;
    if (row == 0) {
        m_headers[column] = text;
        emit headerDataChanged(Qt::Horizontal, column, column);
        return;
    }
    if (cellView(column, row) == text)
        return;
    RowCells cells = rowCells(row);
    cells[column] = text;
    store(*storedRow(row), cells);
    trimEmptyTail();
    const QModelIndex changed = index(row - 1, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void TicketTable::setRowCells(int row, const RowCells &cells)
{
    if (row <= 0 || !isValidRow(row))
        return;
    store(*storedRow(row), cells);
    trimEmptyTail();
    emit dataChanged(index(row - 1, 0), index(row - 1, kColumnCount - 1), {Qt::DisplayRole});
}

void TicketTable::clearRow(int row)
{
    setRowCells(row, RowCells {});
}

void TicketTable::setRowsQuietly(int row, const RowCells &cells)
{
    if (row <= 0 || !isValidRow(row))
        return;
    store(*storedRow(row), cells);
}

void TicketTable::shiftRowsUpQuietly(int first, int last)
{
    if (first <= 0 || last < first || !isValidRow(last))
        return;
    storedRow(last); // makes sure every row of the range is stored
    const auto begin = m_rows.begin() + (first - 1);
    std::rotate(begin, begin + 1, m_rows.begin() + last);
    m_rows[std::size_t(last) - 1] = StoredRow {};
}

void TicketTable::announceRowsChanged(int firstRow, int lastRow)
{
    trimEmptyTail();
    if (firstRow > lastRow)
        return;
    emit dataChanged(index(firstRow - 1, 0), index(lastRow - 1, kColumnCount - 1),
                     {Qt::DisplayRole});
}

int TicketTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kRowCount - 1;
}

int TicketTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TicketTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return cell(index.column(), index.row() + 1);
}

QVariant TicketTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return cell(section, 0);
    return section + 1;
}

Qt::ItemFlags TicketTable::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace tickets
