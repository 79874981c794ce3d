// Shortcut-override filter for the main window's text controls.
#include "mainwindow/MenuShortcutsFirst.h"

#include <QAction>
#include <QKeyEvent>

namespace mainwindow {

MenuShortcutsFirst::MenuShortcutsFirst(QList<QAction *> actions, QObject *parent)
    : QObject(parent)
{
    for (QAction *action : actions)
        m_actions.append(action);
}

void MenuShortcutsFirst::watch(QObject *control)
{
    if (control)
        control->installEventFilter(this);
}

bool MenuShortcutsFirst::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence pressed(key->keyCombination());
    for (const QPointer<QAction> &action : std::as_const(m_actions)) {
        if (action && action->isEnabled() && action->shortcut() == pressed) {
            // Not accepting the override hands the key to the shortcut.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mainwindow
