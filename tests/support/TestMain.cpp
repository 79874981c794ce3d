// The application and the runner that every test program shares.
#include "TestMain.h"

#include "ChildProcesses.h"

#include <QDeadlineTimer>
#include <QThread>

#include <QWidget>

#include <cstdio>
#include <exception>

namespace testsupport {
namespace {

// Records the exception being handled as a failure of the running test, or, outside any
// test function, tells it on the error output.
void failWithCurrentException(const char *where)
{
    QByteArray message = QByteArrayLiteral("Exception thrown ") + where + ": ";
    try {
        throw;
    } catch (const std::exception &error) {
        message += error.what();
    } catch (...) {
        message += "not a std::exception";
    }
    if (QTest::currentTestFunction())
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    else
        std::fprintf(stderr, "%s\n", message.constData());
}

// After a failure inside a modal loop nobody is left to close the window: hides every modal
// window, from the event loop, so that the test function comes back and the next row runs.
void hideModalWindowsLater()
{
    QMetaObject::invokeMethod(
        qApp,
        [] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->isModal() && window->isVisible())
                    window->hide();
            }
        },
        Qt::QueuedConnection);
}

} // namespace

void prepareApplication(QApplication &app)
{
    app.setApplicationName(QStringLiteral("Tolvik"));
}

TestApplication::TestApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TestApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        failWithCurrentException("from an event handler");
        hideModalWindowsLater();
        return false;
    }
}

int runTestClass(QObject &test, int argc, char **argv)
{
    keepChildProcessesWithThisProgram();
    int status = QTest::qExec(&test, argc, argv);
    // A process the tests started and left running would hold their output open after the
    // program ends, and whoever waits for that output would wait for it. One that is
    // ending anyway gets a few seconds.
    QDeadlineTimer grace(10000);
    QStringList alive = childProcessesAlive();
    while (!alive.isEmpty() && !grace.hasExpired()) {
        QThread::msleep(100);
        alive = childProcessesAlive();
    }
    if (!alive.isEmpty()) {
        std::fprintf(stderr, "FAIL: processes the tests started are still running: %s\n",
                     qPrintable(alive.join(QStringLiteral(", "))));
        endChildProcesses();
        status |= 1;
    }
    return status;
}

} // namespace testsupport
