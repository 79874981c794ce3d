// Grid behaviour the counter staff are used to: rows picked by mouse or keyboard.
#include "mainwindow/TicketGrid.h"

#include "mainwindow/GridCellDelegate.h"
#include "register/TicketColumns.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <array>

namespace mainwindow {

namespace {

constexpr int kRowHeight = 24;
// The designed width of each column, in column order; a width left out or one too many
// stops the build rather than leaving a column zero pixels wide.
constexpr auto kColumnWidths
    = std::to_array({44, 137, 91, 95, 60, 66, 99, 71, 53, 81, 26, 69, 34, 31, 25});
static_assert(kColumnWidths.size() == tickets::kColumnCount);

} // namespace

TicketGrid::TicketGrid(QWidget *parent)
    : QTableView(parent)
{
}

void TicketGrid::setUpForTickets(QAbstractItemModel *tickets)
{
    // The rows' height and mode before the model: the header then lays its 65534 rows out
    // once, at 24 pixels, rather than at its default height first.
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setModel(tickets);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab go on along the window's tab order, not from cell to cell.
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setShowGrid(true);
    setWordWrap(false);
    setItemDelegate(new GridCellDelegate(this));
    setCornerButtonEnabled(false);
    viewport()->setCursor(Qt::PointingHandCursor);

    // Dragging a header cell changes only the order on screen; every cell keeps its column.
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // A press on the header row selects nothing and leaves the current row where it is.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setMinimumSectionSize(1);
    // A header text too long for its cell shows its beginning, as the cells do.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The header row is part of the grid for a double click, which keeps the selection.
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &TicketGrid::doubleClickedAnywhere, Qt::UniqueConnection);
    for (int c = 0; c < tickets::kColumnCount; ++c)
        setColumnWidth(c, kColumnWidths[c]);

    QPalette face = palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    setPalette(face);

    if (model() && model()->rowCount() > 0)
        selectTo(0, false);
}

int TicketGrid::currentTableRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

int TicketGrid::selectionBottomRow() const
{
    int bottom = -1;
    if (selectionModel()) {
        for (const QItemSelectionRange &range : selectionModel()->selection())
            bottom = qMax(bottom, range.bottom());
    }
    if (bottom < 0)
        return qMax(1, currentTableRow());
    return bottom + 1;
}

void TicketGrid::moveToRow(int row)
{
    if (!model() || row < 1 || row > model()->rowCount())
        return;
    if (row == currentTableRow())
        return;
    // A found row is picked as a click picks it: it also becomes the anchor of a Shift block.
    selectTo(row - 1, false);
    scrollTo(currentIndex());
}

void TicketGrid::selectTo(int row, bool extend)
{
    if (!extend)
        m_anchorRow = row;
    const int column = qMax(0, currentIndex().column());
    const QItemSelection block(model()->index(qMin(m_anchorRow, row), 0),
                               model()->index(qMax(m_anchorRow, row), model()->columnCount() - 1));
    // The current row first, the block last: the report of the change then finds both.
    selectionModel()->setCurrentIndex(model()->index(row, column), QItemSelectionModel::NoUpdate);
    selectionModel()->select(block, QItemSelectionModel::ClearAndSelect);
}

// Every way of the view itself to change the selection does nothing; the grid's own
// handlers select.
QItemSelectionModel::SelectionFlags TicketGrid::selectionCommand(const QModelIndex &,
                                                                 const QEvent *) const
{
    return QItemSelectionModel::NoUpdate;
}

void TicketGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    emit picked();
}

void TicketGrid::mousePressEvent(QMouseEvent *event)
{
    // A press beside the cells selects nothing, as in the grid's header row; only the left
    // button picks rows.
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressOnRow = index.isValid() && event->button() == Qt::LeftButton;
    if (!m_pressOnRow) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
    selectTo(index.row(), event->modifiers().testFlag(Qt::ShiftModifier));
}

void TicketGrid::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    if (!m_pressOnRow || !event->buttons().testFlag(Qt::LeftButton))
        return;
    // Dragging stretches the block from the anchor to the row under the mouse.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        selectTo(index.row(), true);
}

void TicketGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    if (m_pressOnRow && event->button() == Qt::LeftButton)
        emit picked();
    m_pressOnRow = false;
}

void TicketGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
    emit doubleClickedAnywhere();
}

void TicketGrid::keyPressEvent(QKeyEvent *event)
{
    CursorAction action;
    switch (event->key()) {
    case Qt::Key_Up:
        action = MoveUp;
        break;
    case Qt::Key_Down:
        action = MoveDown;
        break;
    case Qt::Key_Left:
        action = MoveLeft;
        break;
    case Qt::Key_Right:
        action = MoveRight;
        break;
    case Qt::Key_PageUp:
        action = MovePageUp;
        break;
    case Qt::Key_PageDown:
        action = MovePageDown;
        break;
    case Qt::Key_Home:
        action = MoveHome;
        break;
    case Qt::Key_End:
        action = MoveEnd;
        break;
    default:
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
    const QModelIndex next = moveCursor(action, event->modifiers());
    if (!next.isValid())
        return;
    const int previousRow = currentIndex().row();
    selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
    if (next.row() != previousRow)
        selectTo(next.row(), event->modifiers().testFlag(Qt::ShiftModifier));
    scrollTo(next);
}

} // namespace mainwindow
