// How a cell of the ticket grid is drawn: the row's panel as the style draws it, and the text
// on one line, cut off at the cell's edge as a string grid cuts it.
#pragma once

#include <QStyledItemDelegate>

namespace mainwindow {

class GridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

} // namespace mainwindow
