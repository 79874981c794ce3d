// The runner of every test program: an exception fails only its own function and data row,
// named, and the program goes on and ends at once.
#include "TestMain.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

class RunnerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reports_data();
    void reports();
    void endsWithoutTheCrashHandler();

private:
    QString m_output;
    int m_exitCode = -1;
};

void RunnerTest::initTestCase()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // A dialog left open by the handler would hang the child: its watchdog ends it first.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"), QStringLiteral("10000"));
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    child.start(QStringLiteral(TOLVIK_FAILING_CLASS_PATH), {});
    QVERIFY(child.waitForFinished(30000));
    QVERIFY2(clock.elapsed() < 10000, "the failing class took longer than a failure should");
    m_output = QString::fromUtf8(child.readAll());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    m_exitCode = child.exitCode();
}

void RunnerTest::reports_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("the row that threw, with the exception")
        << "FAIL!  : FailingClass::throwsInARow(throws) Exception thrown from the test function: "
           "thrown on purpose";
    QTest::newRow("the row before it") << "PASS   : FailingClass::throwsInARow(fine)";
    QTest::newRow("the row after it") << "PASS   : FailingClass::throwsInARow(fine after it)";
    QTest::newRow("a handler inside a modal loop")
        << "FAIL!  : FailingClass::throwsInAnEventHandler() Exception thrown from an event "
           "handler: thrown by a handler";
    QTest::newRow("the function after them") << "PASS   : FailingClass::runsAfterThem()";
    QTest::newRow("the totals") << "Totals: 5 passed, 2 failed";
}

void RunnerTest::reports()
{
    QFETCH(QString, line);
    QVERIFY2(m_output.contains(line), qPrintable(m_output));
}

void RunnerTest::endsWithoutTheCrashHandler()
{
    QVERIFY2(!m_output.contains(QStringLiteral("Received signal")), qPrintable(m_output));
    QCOMPARE(m_exitCode, 2); // QtTest's status: the number of failures
}

TOLVIK_TEST_CLASS(RunnerTest)
#include "test_Runner.moc"
