// The main of every test program: each tests/<folder>/test_*.cpp holds one test class and
// ends with TOLVIK_TEST_CLASS(Class), which makes it a program of its own, run as QTest runs
// a class (so "-functions", function names and data tags work as usual).
#pragma once

#include <QApplication>
#include <QTest>

namespace testsupport {

// Names the application as the program names itself, so message boxes carry its title.
void prepareApplication(QApplication &app);

// The application of a test program. An exception that an event handler lets out (inside a
// dialog's modal loop, say) fails the running test function and its data row, instead of
// ending the program from inside the event loop.
class TestApplication : public QApplication
{
public:
    TestApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// QTest::qExec over test. A test that expects an exception says so with
// QVERIFY_THROWS_EXCEPTION; any other exception out of a test function is reported by QtTest,
// which then ends the program.
int runTestClass(QObject &test, int argc, char **argv);

} // namespace testsupport

#define TOLVIK_TEST_CLASS(Class)                                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        testsupport::TestApplication app(argc, argv);                                              \
        testsupport::prepareApplication(app);                                                      \
        Class test;                                                                                \
        return testsupport::runTestClass(test, argc, argv);                                        \
    }
