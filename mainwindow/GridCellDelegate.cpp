// Drawing the grid's cells. The style's own item drawing lays every text out three times (for
// its size, for eliding it and for drawing it), and the grid repaints a whole page after
// each search step; one layout, in drawText, is enough for a cell of one line.
#include "mainwindow/GridCellDelegate.h"

#include <QApplication>
#include <QPainter>

namespace mainwindow {

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The selected rows are what the next command acts on, so they stay marked while the
    // focus is in the search bar or a confirmation box has the window's activation. A view
    // without the focus asks for its inactive look, which some styles (Windows' own among
    // them) draw in the cells' own colour; the selection is drawn as active instead.
    if (cell.state & QStyle::State_Selected)
        cell.state |= QStyle::State_Active;
    const QWidget *widget = cell.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();

    painter->save();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);

    const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (cell.state & QStyle::State_Active)                                ? QPalette::Normal
                                                                             : QPalette::Inactive;
    const bool selected = cell.state & QStyle::State_Selected;
    painter->setPen(
        cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(cell.font);
    // The same inset as the style's.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    painter->drawText(cell.rect.adjusted(margin, 0, -margin, 0),
                      int(cell.displayAlignment) | Qt::TextSingleLine, cell.text);

    if (cell.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(cell);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &cell, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor
            = cell.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

} // namespace mainwindow
