// A second start of the real program on a register that a first copy holds: the second says
// so, and once its message is answered the first copy's window, the one the user works in,
// comes to the front, back from minimised to the state it had. Both copies run on the
// offscreen platform with the answerer plugin, which tells which window becomes active.
#include "FaultHarness.h"
#include "ProgramCopy.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace faults;

namespace {

const QString kInUse = QStringLiteral("message Tolvik|База уже открыта в другой копии программы");

// A copy of the program whose answerer presses each box after holdMs, runs the commands
// once the main window is shown and tells which window becomes active.
class Copy : public ProgramCopy
{
public:
    Copy(const QString &folder, const QString &runtime, const QString &commands = QString(),
         int holdMs = 0)
        : ProgramCopy(folder, settings(runtime, commands, holdMs))
    {
    }
    // The lines until one beginning with `last` came, at or after line `from`.
    QStringList linesUntil(const QString &last, qsizetype from = 0)
    {
        return ProgramCopy::linesUntil(last, Match::Beginning, from);
    }

private:
    static CopySettings settings(const QString &runtime, const QString &commands, int holdMs)
    {
        CopySettings settings;
        settings.commands = commands;
        settings.runtime = runtime;
        settings.holdMs = holdMs;
        settings.activation = true;
        return settings;
    }
};

// The second copy said its message, which was its active window, and ended with 1 after OK,
// without a main window.
void verifyRefused(Copy &second)
{
    const QStringList lines = second.linesUntil(QStringLiteral("no such line"));
    QVERIFY(second.endsWithin(30000));
    QCOMPARE(second.process().exitCode(), 1);
    QCOMPARE(lines, (QStringList {QStringLiteral("active ShowMessage"), kInUse}));
}

} // namespace

class SecondStartTest : public QObject
{
    Q_OBJECT
private slots:
    void firstCopyComesForward_data();
    void firstCopyComesForward();
};

void SecondStartTest::firstCopyComesForward_data()
{
    QTest::addColumn<bool>("withRegister");
    QTest::addColumn<QString>("commands"); // what the user did to the first copy's window
    QTest::addColumn<int>("holdMs"); // how long the first copy's boxes stay open
    QTest::addColumn<QString>("waitFor"); // the first copy's line before the second starts
    QTest::addColumn<QString>("forward"); // the first copy's line once the second has ended
    // The user has turned to another program ("elsewhere") before the second start.
    const QString elsewhere = QStringLiteral("active elsewhere");
    QTest::newRow("idle, minimised") << true << "minimise" << 0 << elsewhere << "active TForm1";
    QTest::newRow("idle, maximised then minimised")
        << true << "maximise,minimise" << 0 << elsewhere << "active TForm1 maximised";
    QTest::newRow("showing its start message")
        << false << "" << 6000 << elsewhere << "active ShowMessage";
}

void SecondStartTest::firstCopyComesForward()
{
    QFETCH(bool, withRegister); // without one, the first copy's start message says so
    QFETCH(QString, commands);
    QFETCH(int, holdMs);
    QFETCH(QString, waitFor);
    QFETCH(QString, forward);
    QTemporaryDir shop;
    QTemporaryDir runtime; // the user's runtime folder, where the copies meet
    if (withRegister)
        QVERIFY(QFile(shop.filePath(QStringLiteral("base.dat"))).open(QIODevice::WriteOnly));

    Copy first(shop.path(), runtime.path(), commands, holdMs);
    QVERIFY(first.linesUntil(waitFor).join(u'\n').contains(waitFor));
    // What the first copy has told so far: the window then active, not the one brought
    // forward.
    const qsizetype before = first.linesUntil(waitFor).size();

    Copy second(shop.path(), runtime.path());
    verifyRefused(second);

    const QStringList after = first.linesUntil(forward, before).mid(before);
    QVERIFY2(!after.isEmpty() && after.first() == forward, qPrintable(after.join(u'\n')));
    QVERIFY(!after.join(u'\n').contains(QStringLiteral("minimised")));
    QVERIFY(!after.contains(QStringLiteral("active elsewhere")));
    QCOMPARE(first.process().state(), QProcess::Running);
}

TOLVIK_TEST_CLASS(SecondStartTest)

#include "test_SecondStart.moc"
