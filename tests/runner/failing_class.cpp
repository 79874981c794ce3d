// A test class whose event handler throws on purpose inside a modal loop, run by
// test_Runner.cpp as a child program: what a mutant of the program that throws looks like to
// the runner.
#include "TestMain.h"

#include <QDialog>
#include <QTest>
#include <QTimer>

#include <stdexcept>

class FailingClass : public QObject
{
    Q_OBJECT
private slots:
    // As a handler of a modal dialog that throws: the dialog must not stay open.
    void throwsInAnEventHandler()
    {
        QDialog dialog;
        QTimer::singleShot(0, &dialog, [] { throw std::runtime_error("thrown by a handler"); });
        dialog.exec();
    }

    void runsAfterThem() { QVERIFY(true); }
};

TOLVIK_TEST_CLASS(FailingClass)
#include "failing_class.moc"
