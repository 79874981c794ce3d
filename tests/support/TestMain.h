// The main of every test program: each tests/<folder>/test_*.cpp holds one test class and
// ends with TOLVIK_TEST_CLASS(Class), which makes it a program of its own, run as QTest runs
// a class (so "-functions", function names and data tags work as usual).
#pragma once

#include <QApplication>
#include <QTest>

namespace testsupport {

// Names the application as the program names itself, so message boxes carry its title.
void prepareApplication(QApplication &app);

} // namespace testsupport

#define TOLVIK_TEST_CLASS(Class)                                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        testsupport::prepareApplication(app);                                                      \
        Class test;                                                                                \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
