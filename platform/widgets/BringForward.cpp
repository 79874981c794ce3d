// Bringing the program's window to the front.
#include "platform/widgets/BringForward.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

namespace platform {

namespace {

// Pop-ups, tool tips and splash screens are top-level widgets too, but their window types differ,
// so they fail here.
bool isOrdinaryWindow(const QWidget *widget)
{
    const Qt::WindowType type = widget->windowType();
    return widget->isWindow() && widget->isVisible() && (type == Qt::Window || type == Qt::Dialog);
}

} // namespace

QWidget *windowToBringForward()
{
    // The windows a modal dialog blocks take no input, so the dialog goes before them.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow(); active && isOrdinaryWindow(active))
        return active;
    QWidget *shown = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!isOrdinaryWindow(widget))
            continue;
        // The list has no set order: a main window wins at once, even when a dialog is already
        // noted in shown.
        if (qobject_cast<QMainWindow *>(widget))
            return widget;
        if (!shown)
            shown = widget;
    }
    return shown;
}

void bringForward()
{
    QWidget *target = windowToBringForward();
    if (!target)
        return;
    // A dialog goes down with the window it belongs to: that window comes back first.
    for (QWidget *window = target; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        // Clears the minimized bit alone, so a maximized window comes back maximized.
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    // raise() changes the stacking only; activateWindow() asks for the keyboard focus.
    target->raise();
    target->activateWindow();
}

} // namespace platform
