// The main window's grid over the ticket table: whole-row selection and the "click" that
// tells the window which row the user picked.
#pragma once

#include <QTableView>

class TicketGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TicketGrid(QWidget *parent = nullptr);

    // Sets the column widths, row height and behaviour once the model is in place.
    void setUpForTickets();

    // The table row (1-based) at the bottom of the selected block; the current row when
    // nothing is selected.
    int selectionBottomRow() const;
    // The table row of the current cell, 0 when there is none.
    int currentTableRow() const;

    // Makes row the current and only selected row and scrolls it into view. When the row
    // differs from the current row, the grid then reports a click.
    void moveToRow(int row);

signals:
    // A mouse release on a row, a keyboard move or a program move to another row.
    void picked();
    // A double click anywhere on the grid, the header row included.
    void doubleClickedAnywhere();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_pressOnRow = false;
};
