// Grid behaviour the counter staff are used to: rows picked by mouse or keyboard.
#include "TicketGrid.h"

#include "GridCellDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <array>

namespace {

constexpr int kRowHeight = 24;
constexpr std::array<int, 15> kColumnWidths
    = {44, 137, 91, 95, 60, 66, 99, 71, 53, 81, 26, 69, 34, 31, 25};

} // namespace

TicketGrid::TicketGrid(QWidget *parent)
    : QTableView(parent)
{
}

void TicketGrid::setUpForTickets()
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setShowGrid(true);
    setWordWrap(false);
    setItemDelegate(new GridCellDelegate(this));
    setCornerButtonEnabled(false);
    viewport()->setCursor(Qt::PointingHandCursor);

    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // Dragging a header cell changes only the order on screen; every cell keeps its column.
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(1);
    // A header text too long for its cell shows its beginning, as the cells do.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The header row is part of the grid for a double click, which keeps the selection.
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &TicketGrid::doubleClickedAnywhere, Qt::UniqueConnection);
    for (int c = 0; c < int(kColumnWidths.size()); ++c)
        setColumnWidth(c, kColumnWidths[c]);

    QPalette face = palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    setPalette(face);

    if (model() && model()->rowCount() > 0)
        selectionModel()->setCurrentIndex(
            model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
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
    const int column = qMax(0, currentIndex().column());
    const QModelIndex target = model()->index(row - 1, column);
    selectionModel()->setCurrentIndex(
        target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
    emit picked();
}

void TicketGrid::mousePressEvent(QMouseEvent *event)
{
    // A press beside the cells selects nothing, as in the grid's header row.
    m_pressOnRow = indexAt(event->position().toPoint()).isValid();
    if (!m_pressOnRow) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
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
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClickedAnywhere();
}

void TicketGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    if (currentIndex().row() != before.row())
        emit picked();
}
