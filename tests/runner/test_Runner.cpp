// The runner of every test program: an exception that a handler lets out inside a modal loop
// fails only its own test function, named, and the program goes on and ends at once.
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
    QTest::newRow("a handler inside a modal loop")
        << "FAIL!  : FailingClass::throwsInAnEventHandler() Exception thrown from an event "
           "handler: thrown by a handler";
    QTest::newRow("the function after it") << "PASS   : FailingClass::runsAfterThem()";
    QTest::newRow("the totals") << "Totals: 3 passed, 1 failed";
}

void RunnerTest::reports()
{
    QFETCH(QString, line);
    QVERIFY2(m_output.contains(line), qPrintable(m_output));
}

void RunnerTest::endsWithoutTheCrashHandler()
{
    QVERIFY2(!m_output.contains(QStringLiteral("Received signal")), qPrintable(m_output));
    QCOMPARE(m_exitCode, 1); // QtTest's status: the number of failures
}

TOLVIK_TEST_CLASS(RunnerTest)
#include "test_Runner.moc"
