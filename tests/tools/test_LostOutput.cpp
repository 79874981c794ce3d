// A command whose output cannot be written (a full disk, a reader gone) ends with status 2
// and says so, whatever it found: a report nobody got is not an answer.
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"
#include "tools/BackupFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace toolfixtures;

// Gives the tool a standard output that fails, either /dev/full or a closed descriptor, and checks
// the exit status and the exact text on standard error. Each test makes its own working folder
// with small registers in it, so the commands have valid input and only the output is lost. The
// closed-output test also reads back the copy that backup made, to show that the work was done and
// the report did not land in it.
class LostOutputTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip here skips the whole class, the closed-output test included.
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
            QSKIP("no /dev/full to write to");
    }

    void fullDiskIsStatusTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString lost = QStringLiteral("Не удалось вывести результат: на диске нет места");
        QTest::newRow("check, nothing found") << QStringList {QStringLiteral("check")} << lost;
        QTest::newRow("check, something found")
            << QStringList {QStringLiteral("check"), QStringLiteral("odd.dat")} << lost;
        QTest::newRow("export") << QStringList {QStringLiteral("export")}
                                << QStringLiteral("Не удалось вывести таблицу: на диске нет места");
        QTest::newRow("backup") << QStringList {QStringLiteral("backup"), QStringLiteral("--to"),
                                                QStringLiteral("copies")}
                                << lost;
        QTest::newRow("restore") << QStringList {QStringLiteral("restore"),
                                                 QStringLiteral("copy.dat")}
                                 << lost;
        QTest::newRow("help") << QStringList {QStringLiteral("--help")} << lost;
    }

    void fullDiskIsStatusTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        testsupport::WorkingFolder folder;
        // Rows that name no file work on base.dat; odd.dat is the same register with four stray
        // bytes at its end, which gives check something to report.
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"),
                                       registerOf({ticket(QStringLiteral("1"))}, 2)));
        QVERIFY(testsupport::writeFile(QStringLiteral("odd.dat"),
                                       registerOf({ticket(QStringLiteral("1"))}, 2) + "tail"));
        QVERIFY(testsupport::writeFile(QStringLiteral("copy.dat"),
                                       registerOf({ticket(QStringLiteral("2"))}, 3)));
        // Writes to /dev/full fail with ENOSPC, as on a disk with no space left.
        const ToolRun run = runTool(arguments, QString(), QStringLiteral("/dev/full"));
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.errText(), QStringLiteral("tolvik-register: ") + message + u'\n');
    }

    // Started with standard output closed, the program opens files of its own: none of them
    // may take the report in its place.
    void closedOutputIsStatusTwo()
    {
        testsupport::WorkingFolder folder;
        const QByteArray bytes = registerOf({ticket(QStringLiteral("1"))}, 2);
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
        QProcess shell;
        // The shell closes descriptor 1 and exec puts the program in its own place, so the exit
        // code is the program's. A file opened next would get the lowest free number, which is 1.
        // Here "$0" is the program path and "$@" holds backup --to copies.
        shell.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >&-"),
                     QStringLiteral(TOLVIK_REGISTER), QStringLiteral("backup"),
                     QStringLiteral("--to"), QStringLiteral("copies")});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.exitCode(), 2);
        QCOMPARE(QString::fromUtf8(shell.readAllStandardError()),
                 QStringLiteral("tolvik-register: Не удалось вывести результат: вывод закрыт\n"));
        const tools::BackupFolder copies(QStringLiteral("copies"), QStringLiteral("base.dat"));
        QCOMPARE(copies.copies().size(), 1);
        QCOMPARE(testsupport::readFile(copies.pathOf(copies.copies().first())), bytes);
    }
};

TOLVIK_TEST_CLASS(LostOutputTest)
#include "test_LostOutput.moc"
