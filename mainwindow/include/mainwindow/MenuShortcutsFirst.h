// Lets the main menu's shortcuts win over the editing keys of a text field, so that Del in
// the search field deletes the selected ticket rather than a character.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;

namespace mainwindow {

class MenuShortcutsFirst : public QObject
{
    Q_OBJECT
public:
    MenuShortcutsFirst(QList<QAction *> actions, QObject *parent);

    void watch(QObject *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPointer<QAction>> m_actions;
};

} // namespace mainwindow
