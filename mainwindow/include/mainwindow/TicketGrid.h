// The main window's grid over the ticket table: whole-row selection and the "click" that
// tells the window which row the user picked. The grid selects rows in one way only, its own:
// a block of whole rows from an anchor row to the current row, set by a left click, a drag,
// Shift with a click or a move key, and the program's moves; every change of the block is
// reported, so the picked row is always the bottom row the grid shows selected.
#pragma once

#include <QTableView>

namespace mainwindow {

class TicketGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TicketGrid(QWidget *parent = nullptr);

    // Shows the ticket table, with the column widths, row height and behaviour of the grid.
    void setUpForTickets(QAbstractItemModel *tickets);

    // The table row (1-based) at the bottom of the selected block; the current row when
    // nothing is selected.
    int selectionBottomRow() const;
    // The table row of the current cell, 0 when there is none.
    int currentTableRow() const;

    // Makes row the current and only selected row and scrolls it into view. When the row
    // differs from the current row, the grid then reports a click.
    void moveToRow(int row);

    // The view's own ways to select (select all, Ctrl to add rows, typing to search) are off:
    // the grid has one block, from the anchor to the current row.
    void selectAll() override { }
    void keyboardSearch(const QString &) override { }

signals:
    // A mouse release on a row, or any change of the selected block, whatever caused it.
    void picked();
    // A double click anywhere on the grid, the header row included.
    void doubleClickedAnywhere();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Makes row (a model row) current and selects the block from the anchor to it; without
    // extend the row becomes the anchor too.
    void selectTo(int row, bool extend);

    bool m_pressOnRow = false;
    int m_anchorRow = 0; // model row where the block began
};

} // namespace mainwindow
