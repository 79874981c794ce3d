// The application and the runner that every test program shares.
#include "TestMain.h"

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

// QtTest finds and calls the test functions through the meta-object that the test object
// reports. This stand-in reports a copy of the test class's meta-object whose call function
// wraps the class's own in a try block, so an exception ends only the row it came from.
class ExceptionCatchingTest : public QObject
{
public:
    explicit ExceptionCatchingTest(QObject &test)
        : m_meta(*test.metaObject())
    {
        s_test = &test;
        s_call = m_meta.d.static_metacall;
        m_meta.d.static_metacall = &ExceptionCatchingTest::call;
    }
    const QMetaObject *metaObject() const override { return &m_meta; }

private:
    static void call(QObject *, QMetaObject::Call call, int id, void **arguments)
    {
        try {
            s_call(s_test, call, id, arguments);
        } catch (...) {
            failWithCurrentException("from the test function");
        }
    }

    QMetaObject m_meta;
    static inline QObject *s_test = nullptr;
    static inline QMetaObject::Data::StaticMetacallFunction s_call = nullptr;
};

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
    ExceptionCatchingTest catching(test);
    catching.setObjectName(test.objectName());
    return QTest::qExec(&catching, argc, argv);
}

} // namespace testsupport
