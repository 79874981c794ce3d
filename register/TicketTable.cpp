// Ticket table storage and its model interface for the grid.
#include "register/TicketTable.h"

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

QStringView TicketTable::leadingCharacters(int column) const
{
    if (column < 0 || column >= kColumnCount)
        return {};
    return QStringView(m_leading[column].data(), qsizetype(m_leading[column].size()));
}

void TicketTable::store(int row, const RowCells &cells)
{
    makeStored(row);
    const std::size_t index = std::size_t(row) - 1;
    StoredRow &stored = m_rows[index];
    qsizetype length = 0;
    for (const QString &text : cells)
        length += text.size();
    stored.text.clear();
    stored.text.reserve(length);
    stored.ends[0] = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        stored.text += cells[c];
        stored.ends[c + 1] = quint32(stored.text.size());
        m_leading[c][index] = cells[c].isEmpty() ? u'\0' : cells[c].front().unicode();
    }
    stored.text.squeeze();
}

void TicketTable::makeStored(int row)
{
    const std::size_t count = std::size_t(row);
    if (count <= m_rows.size())
        return;
    m_rows.resize(count);
    for (std::vector<char16_t> &leading : m_leading)
        leading.resize(count);
}

void TicketTable::trimEmptyTail()
{
    while (!m_rows.empty() && m_rows.back().text.isEmpty()) {
        m_rows.pop_back();
        for (std::vector<char16_t> &leading : m_leading)
            leading.pop_back();
    }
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
    store(row, cells);
    trimEmptyTail();
    const QModelIndex changed = index(row - 1, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void TicketTable::setRowCells(int row, const RowCells &cells)
{
    if (row <= 0 || !isValidRow(row))
        return;
    store(row, cells);
    trimEmptyTail();
    emit dataChanged(index(row - 1, 0), index(row - 1, kColumnCount - 1), {Qt::DisplayRole});
}

void TicketTable::clearRow(int row)
{
    setRowCells(row, RowCells {});
}

void TicketTable::setRowCellsQuietly(int row, const RowCells &cells)
{
    if (row <= 0 || !isValidRow(row))
        return;
    store(row, cells);
}

void TicketTable::shiftRowsUpQuietly(int first, int last)
{
    if (first <= 0 || last < first || !isValidRow(last))
        return;
    makeStored(last); // every row of the range is stored
    const auto begin = m_rows.begin() + (first - 1);
    std::rotate(begin, begin + 1, m_rows.begin() + last);
    m_rows[std::size_t(last) - 1] = StoredRow {};
    for (std::vector<char16_t> &leading : m_leading) {
        const auto leadingBegin = leading.begin() + (first - 1);
        std::rotate(leadingBegin, leadingBegin + 1, leading.begin() + last);
        leading[std::size_t(last) - 1] = u'\0';
    }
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
