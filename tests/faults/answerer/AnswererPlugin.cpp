// Plays the user of a program started by a test in a process of its own: loaded as a Qt
// generic plugin (QT_QPA_GENERIC_PLUGINS=tolvikanswerer), it prints one line for every
// message box ("message <caption>|<text>") and for the main window once it is shown
// ("window <object name>"), and presses each box's default button. Once the main window is
// shown it triggers the menu commands that TOLVIK_ANSWERER_COMMANDS names (object names,
// separated by commas), printing "done <object name>" after each; the commands "maximise" and
// "minimise" do that to the main window (which then loses the activation, as the user turns
// to another program). With TOLVIK_ANSWERER_HOLD_MS a box is pressed only after that many
// milliseconds, and loses the activation meanwhile. With TOLVIK_ANSWERER_ACTIVATION=1 each window
// that becomes the active window is told ("active <object name or class>", with "minimised" and
// "maximised" as they apply).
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
        if (qEnvironmentVariableIntValue("TOLVIK_ANSWERER_ACTIVATION") == 1)
            qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            auto *window = static_cast<QWidget *>(watched);
            QString line = QStringLiteral("active %1")
                               .arg(window->objectName().isEmpty()
                                        ? QString::fromLatin1(window->metaObject()->className())
                                        : window->objectName());
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (!qobject_cast<QMainWindow *>(top))
                    continue;
                if (top->isMinimized())
                    line += QStringLiteral(" minimised");
                if (top->isMaximized())
                    line += QStringLiteral(" maximised");
            }
            tell(line);
        }
        return false;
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
            const int hold = qEnvironmentVariableIntValue("TOLVIK_ANSWERER_HOLD_MS");
            if (hold > 0)
                turnElsewhere();
            if (button)
                QTimer::singleShot(hold, button, &QAbstractButton::click);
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

    // The user turns to another program: a small tool window, no window of the program's
    // own, takes the activation.
    static void turnElsewhere()
    {
        static QWidget *elsewhere = nullptr;
        if (!elsewhere) {
            elsewhere = new QWidget(nullptr, Qt::Tool);
            elsewhere->setObjectName(QStringLiteral("elsewhere"));
            elsewhere->resize(10, 10);
        }
        elsewhere->show();
        elsewhere->activateWindow();
    }
    static void runCommands(QWidget *window)
    {
        const QString names = qEnvironmentVariable("TOLVIK_ANSWERER_COMMANDS");
        for (const QString &name : names.split(u',', Qt::SkipEmptyParts)) {
            if (name == u"maximise" || name == u"minimise") {
                window->setWindowState(
                    window->windowState()
                    | (name == u"maximise" ? Qt::WindowMaximized : Qt::WindowMinimized));
                if (name == u"minimise")
                    turnElsewhere();
                tell(QStringLiteral("done %1").arg(name));
                continue;
            }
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
    // Only a widget application has windows to answer; a plain one (one that reads the
    // screens before the program's own starts, say) gets nothing.
    QObject *create(const QString &, const QString &) override
    {
        return qobject_cast<QApplication *>(QCoreApplication::instance()) ? new Answerer : nullptr;
    }
};

#include "AnswererPlugin.moc"
