// Ticket table storage and its model interface for the grid.
#include "register/TicketTable.h"

namespace tickets {

// Keeps the header texts in m_headers and the tickets in m_rows, and presents both to Qt views.
// Table rows count the header as row 0, so model rows are one lower. Rows outside the table read
// as empty, and writes to them are ignored. Ordinary writes trim the storage and signal the views;
// the quiet ones do neither, so announceRowsChanged must follow a batch of them.
TicketTable::TicketTable(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QString TicketTable::cell(int column, int row) const
{
    if (row == 0)
        return column >= 0 && column < kColumnCount ? m_headers[column] : QString();
    return isTicketRow(row) ? m_rows.text(column, row) : QString();
}

QStringView TicketTable::cellInto(int column, int row, QString &buffer) const
{
    // The header text is copied into buffer, so the view lasts only while buffer stays unchanged.
    if (row == 0) {
        buffer = cell(column, row);
        return buffer;
    }
    return isTicketRow(row) ? m_rows.textInto(column, row, buffer) : QStringView();
}

bool TicketTable::cellIsEmpty(int column, int row) const
{
    if (row == 0)
        return cell(column, row).isEmpty();
    return !isTicketRow(row) || m_rows.isEmpty(column, row);
}

const CellPattern &TicketTable::patternFor(QStringView text) const
{
    // A scan compares row after row with one text, so its pattern is built once. The returned
    // reference is to this single cache: a call with another text replaces what it refers to.
    if (m_pattern.text() != text)
        m_pattern = CellPattern(text);
    return m_pattern;
}

bool TicketTable::cellStartsWith(int row, int column, QStringView text) const
{
    if (row == 0)
        return cell(column, row).startsWith(text);
    // Every text begins with the empty one, so this holds even for a row outside the table.
    if (text.isEmpty())
        return true;
    return isTicketRow(row) && m_rows.startsWith(column, row, patternFor(text));
}

bool TicketTable::cellEquals(int row, int column, QStringView text) const
{
    if (row == 0)
        return cell(column, row) == text;
    if (!isTicketRow(row))
        return text.isEmpty();
    return m_rows.equals(column, row, patternFor(text));
}

bool TicketTable::cellPieceEquals(int row, int column, DatePiece piece, QStringView text) const
{
    // The piece is clipped to the text: "05.03" with kMonthAndYearPiece gives "03".
    if (row == 0)
        return datePiece(QStringView(cell(column, row)), piece) == text;
    if (!isTicketRow(row))
        return text.isEmpty();
    return m_rows.pieceEquals(column, row, piece, patternFor(text));
}

RowCells TicketTable::rowCells(int row) const
{
    RowCells cells;
    for (int c = 0; c < kColumnCount; ++c)
        cells[c] = cell(c, row);
    return cells;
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
    // Writing the text a cell already has ends here, without a signal to the views.
    if (cellEquals(row, column, text))
        return;
    m_rows.setCell(column, row, text);
    // Trimmed before the signal, since views may read cells as soon as it arrives.
    m_rows.trimEmptyTail();
    const QModelIndex changed = index(row - 1, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void TicketTable::setRowCells(int row, const RowCells &cells)
{
    if (!isTicketRow(row))
        return;
    m_rows.setRow(row, cells);
    m_rows.trimEmptyTail();
    emit dataChanged(index(row - 1, 0), index(row - 1, kColumnCount - 1), {Qt::DisplayRole});
}

void TicketTable::clearRow(int row)
{
    setRowCells(row, RowCells {});
}

void TicketTable::setRowCellsQuietly(int row, const RowCells &cells)
{
    if (isTicketRow(row))
        m_rows.setRow(row, cells);
}

void TicketTable::setRowFromRecordQuietly(int row, const char *record)
{
    if (isTicketRow(row))
        m_rows.setRowFromRecord(row, record);
}

void TicketTable::shiftRowsUpQuietly(int first, int last)
{
    // Deleting the ticket in row 3 of 5 passes 3 and 5: rows 4 and 5 move to 3 and 4, and row 5
    // ends empty. Row 0 is refused so that the headers stay put.
    if (first <= 0 || last < first || !isValidRow(last))
        return;
    m_rows.shiftUp(first, last);
}

void TicketTable::writeRecordFields(int row, char *record) const
{
    m_rows.writeRecordFields(isTicketRow(row) ? row : 0, record);
}

void TicketTable::announceRowsChanged(int firstRow, int lastRow)
{
    // Comes before the range check, so an empty range such as 1 to 0 still trims after quiet
    // writes but signals nothing.
    m_rows.trimEmptyTail();
    if (firstRow > lastRow)
        return;
    emit dataChanged(index(firstRow - 1, 0), index(lastRow - 1, kColumnCount - 1),
                     {Qt::DisplayRole});
}

int TicketTable::rowCount(const QModelIndex &parent) const
{
    // Cells have no child rows, hence 0 under a valid parent; the header row is not counted.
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
    // Without Qt::ItemIsEditable the views offer no editing in place; changes come through the
    // write methods.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace tickets
