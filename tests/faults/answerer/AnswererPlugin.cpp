// Plays the user of a program started by a test in a process of its own: loaded as a Qt
// generic plugin (QT_QPA_GENERIC_PLUGINS=tolvikanswerer), it prints one line for every
// message box ("message <caption>|<text>") and for the main window once it is shown
// ("window <object name>"), and presses each box's default button. Once the main window is
// shown it triggers the menu commands that TOLVIK_ANSWERER_COMMANDS names (object names,
// separated by commas), printing "done <object name>" after each.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

class Answerer : public QObject
{
public:
    Answerer()
    {
        connect(&m_timer, &QTimer::timeout, this, &Answerer::poll);
        m_timer.start(20);
    }

private:
    static void tell(const QString &line)
    {
        std::fputs(line.toUtf8().append('\n').constData(), stdout);
        std::fflush(stdout);
    }

    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box != m_answered) {
            m_answered = box;
            tell(QStringLiteral("message %1|%2").arg(box->windowTitle(), box->text()));
            QAbstractButton *button = box->defaultButton();
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button)
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        }
        if (m_windowTold)
            return;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow *>(widget) && widget->isVisible()) {
                m_windowTold = true;
                tell(QStringLiteral("window %1").arg(widget->objectName()));
                // Queued, so that a message box a command shows is answered by this poll.
                QMetaObject::invokeMethod(
                    this, [this, widget] { runCommands(widget); }, Qt::QueuedConnection);
            }
        }
    }

    static void runCommands(QWidget *window)
    {
        const QString names = qEnvironmentVariable("TOLVIK_ANSWERER_COMMANDS");
        for (const QString &name : names.split(u',', Qt::SkipEmptyParts)) {
            auto *command = window->findChild<QAction *>(name);
            if (!command) {
                tell(QStringLiteral("no command %1").arg(name));
                continue;
            }
            command->trigger();
            tell(QStringLiteral("done %1").arg(name));
        }
    }

    QTimer m_timer;
    QPointer<QMessageBox> m_answered;
    bool m_windowTold = false;
};

} // namespace

class AnswererPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "answerer.json")
public:
    QObject *create(const QString &, const QString &) override { return new Answerer; }
};

#include "AnswererPlugin.moc"
