// backup, restore and export --output meeting failing system calls: each failure is
// reported with status 2 and leaves the files as they were (or, where the failure comes
// after the new name is in place, at least is reported); and the named file that takes the
// place of an unnamed one where the file system refuses those.
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"
#include "tools/BackupFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace toolfixtures;

namespace {

// A pending file under a name of its own is hidden; the register's lock file is the one hidden
// name that belongs there.
const QRegularExpression kPendingName(QStringLiteral("^\\.(?!base\\.dat\\.lock$)"));

const QByteArray kCurrent
    = registerOf({ticket(QStringLiteral("1")), ticket(QStringLiteral("2"))}, 3);
const QByteArray kBackup = registerOf({ticket(QStringLiteral("1"))}, 2);
// An older copy of base.dat of the working folder, which rotation at --keep 1 removes.
QString oldCopy()
{
    return QStringLiteral("copies/")
        + tools::BackupFolder::copyName(
               QDateTime(QDate(2026, 12, 20), QTime(23, 59)),
               tools::BackupFolder::registerMark(QStringLiteral("base.dat")));
}
const QByteArray kOldOutput = "old output";

QStringList commandArguments(const QString &command)
{
    if (command == u"backup")
        return {QStringLiteral("backup"), QStringLiteral("base.dat"), QStringLiteral("--to"),
                QStringLiteral("copies"), QStringLiteral("--keep"),   QStringLiteral("1")};
    if (command == u"restore")
        return {QStringLiteral("restore"), oldCopy(), QStringLiteral("base.dat")};
    return {QStringLiteral("export"), QStringLiteral("base.dat"), QStringLiteral("--output"),
            QStringLiteral("out.csv")};
}

void makeShop()
{
    QVERIFY(QDir().mkdir(QStringLiteral("copies")));
    QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), kCurrent));
    QVERIFY(testsupport::writeFile(oldCopy(), kBackup));
    QVERIFY(testsupport::writeFile(QStringLiteral("out.csv"), kOldOutput));
}

QStringList copiesIn(const QString &folder)
{
    return namesIn(folder).filter(QRegularExpression(QStringLiteral("^base-.*\\.dat$")));
}

// Whether the command's work is there: the copy made, the register restored, the table out.
bool commandDone(const QString &command)
{
    if (command == u"backup") {
        for (const QString &name : copiesIn(QStringLiteral("copies"))) {
            if (testsupport::readFile(QStringLiteral("copies/") + name) == kCurrent)
                return true;
        }
        return false;
    }
    if (command == u"restore")
        return testsupport::readFile(QStringLiteral("base.dat")) == kBackup;
    return testsupport::readFile(QStringLiteral("out.csv")) != kOldOutput;
}

ToolRun runTraced(const QStringList &strace, const QStringList &arguments)
{
    QProcess process;
    QStringList command = {QStringLiteral("-f")};
    command << strace << QStringLiteral(TOLVIK_REGISTER) << arguments;
    process.start(QStringLiteral("strace"), command);
    return finishRun(process);
}

QStringList logLines(const QString &path)
{
    return QString::fromUtf8(testsupport::readFile(path)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class ToolSyscallFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace is not installed");
    }

    void injectedError_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("syscalls");
        QTest::addColumn<int>("when");
        QTest::addColumn<bool>("done"); // the command's work is there afterwards
        QTest::addColumn<int>("copiesBeside"); // copies beside the register afterwards
        QTest::addColumn<int>("copiesInFolder"); // in copies/ afterwards

        const auto row = [](const char *name, const char *command, const char *syscalls, int when,
                            bool done, int beside, int inFolder) {
            QTest::newRow(name) << QString::fromUtf8(command) << QString::fromUtf8(syscalls) << when
                                << done << beside << inFolder;
        };
        row("backup, nothing injected", "backup", "", 0, true, 0, 1);
        row("backup, fsync of the copy", "backup", "fsync", 1, false, 0, 1);
        row("backup, linkat of the copy", "backup", "linkat", 1, false, 0, 1);
        row("backup, sendfile of the copy", "backup", "sendfile", 1, false, 0, 1);
        row("backup, fsync of the folder", "backup", "fsync", 2, false, 0, 1);
        // Rotation: the new copy stays, the old one could not go, and the user hears it.
        row("backup, unlink of the old copy", "backup", "unlink,unlinkat", 1, true, 0, 2);

        // Restore stores the register as it was first (beside it), then replaces it.
        row("restore, nothing injected", "restore", "", 0, true, 1, 1);
        row("restore, fsync of the kept copy", "restore", "fsync", 1, false, 0, 1);
        row("restore, fsync of the kept copy's folder", "restore", "fsync", 2, false, 0, 1);
        row("restore, linkat of the kept copy", "restore", "linkat", 1, false, 0, 1);
        row("restore, fsync of the new register", "restore", "fsync", 3, false, 1, 1);
        row("restore, linkat of the new register", "restore", "linkat", 2, false, 1, 1);
        row("restore, rename over the register", "restore", "rename,renameat,renameat2", 1, false,
            1, 1);
        // After the rename the register is the copy; a folder that did not reach the disk is
        // still a failure to tell.
        row("restore, fsync of the register's folder", "restore", "fsync", 4, true, 1, 1);

        row("export, nothing injected", "export", "", 0, true, 0, 1);
        row("export, fsync of the table", "export", "fsync", 1, false, 0, 1);
        row("export, linkat of the table", "export", "linkat", 1, false, 0, 1);
        row("export, rename over the output", "export", "rename,renameat,renameat2", 1, false, 0,
            1);
        row("export, fsync of the output's folder", "export", "fsync", 2, true, 0, 1);
    }
    void injectedError()
    {
        QFETCH(QString, command);
        QFETCH(QString, syscalls);
        QFETCH(int, when);
        QFETCH(bool, done);
        QFETCH(int, copiesBeside);
        QFETCH(int, copiesInFolder);
        testsupport::WorkingFolder folder;
        makeShop();
        const QByteArray outputBefore = testsupport::readFile(QStringLiteral("out.csv"));

        QStringList strace {QStringLiteral("-o"), QStringLiteral("/dev/null")};
        if (!syscalls.isEmpty())
            strace << QStringLiteral("-e")
                   << QStringLiteral("inject=%1:error=EIO:when=%2").arg(syscalls).arg(when);
        const ToolRun run = runTraced(strace, commandArguments(command));

        QVERIFY2(run.exitCode == (syscalls.isEmpty() ? 0 : 2), run.err.constData());
        if (!syscalls.isEmpty())
            QVERIFY2(run.errText().contains(QStringLiteral("ошибка ввода-вывода")),
                     run.err.constData());
        QCOMPARE(commandDone(command), done);
        if (!done && command == u"restore")
            QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), kCurrent);
        if (command != u"export")
            QCOMPARE(testsupport::readFile(QStringLiteral("out.csv")), outputBefore);
        QCOMPARE(copiesIn(folder.path()).size(), copiesBeside);
        QCOMPARE(copiesIn(QStringLiteral("copies")).size(), copiesInFolder);
        // No pending file left under a name of its own, here or among the copies.
        QCOMPARE(namesIn(folder.path()).filter(kPendingName), QStringList());
        QCOMPARE(namesIn(QStringLiteral("copies")).filter(kPendingName), QStringList());
    }

    // Under a file size limit smaller than what is written, started as a shell starts it
    // (SIGXFSZ at its default): the write fails with EFBIG, the command says so with status
    // 2, and nothing is half-made.
    void fileSizeLimit_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("message");
        const QString copy = QStringLiteral("Не удалось записать копию «copies/base-");
        QTest::newRow("backup") << "backup" << 1000 << copy;
        QTest::newRow("backup, all but the last byte")
            << "backup" << int(kCurrent.size() - 1) << copy;
        // The register as it was is kept beside it first, and that copy meets the limit.
        QTest::newRow("restore") << "restore" << 1000
                                 << QStringLiteral("Не удалось записать копию «./base-");
        QTest::newRow("export") << "export" << 100
                                << QStringLiteral("Не удалось записать «out.csv»");
        QTest::newRow("export to a workbook") << "xlsx" << 1000 << QStringLiteral("out.xlsx");
    }
    void fileSizeLimit()
    {
        QFETCH(QString, command);
        QFETCH(int, limit);
        QFETCH(QString, message);
        testsupport::WorkingFolder folder;
        makeShop();
        const QStringList arguments = command == u"xlsx"
            ? QStringList {QStringLiteral("export"), QStringLiteral("base.dat"),
                           QStringLiteral("--output"), QStringLiteral("out.xlsx")}
            : commandArguments(command);
        QProcess process;
        process.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_DFL); });
        process.start(
            QStringLiteral("prlimit"),
            QStringList {QStringLiteral("--fsize=%1").arg(limit), QStringLiteral(TOLVIK_REGISTER)}
                + arguments);
        const ToolRun run = finishRun(process);
        QVERIFY2(!run.crashed && run.exitCode == 2, run.err.constData());
        QVERIFY2(run.errText().contains(message) && run.errText().contains(u"файл слишком большой"),
                 run.err.constData());
        QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), kCurrent);
        QCOMPARE(testsupport::readFile(QStringLiteral("out.csv")), kOldOutput);
        QCOMPARE(copiesIn(QStringLiteral("copies")), QStringList {QFileInfo(oldCopy()).fileName()});
        QCOMPARE(testsupport::readFile(oldCopy()), kBackup);
        QStringList left = namesIn(folder.path());
        left.removeAll(QStringLiteral(".base.dat.lock")); // restore's lock, which stays
        QCOMPARE(left,
                 (QStringList {QStringLiteral("base.dat"), QStringLiteral("copies"),
                               QStringLiteral("out.csv")}));
    }

    // The copy is made by the kernel's sendfile, never by copy_file_range or a clone, which
    // may share the register's blocks with it on file systems that can.
    void copiedInTheKernelWithoutSharedBlocks()
    {
        testsupport::WorkingFolder folder;
        makeShop();
        QTemporaryDir logs;
        const QString log = logs.filePath(QStringLiteral("strace.log"));
        const ToolRun run = runTraced({QStringLiteral("-o"), log, QStringLiteral("-e"),
                                       QStringLiteral("trace=sendfile,copy_file_range,ioctl")},
                                      commandArguments(QStringLiteral("backup")));
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY(commandDone(QStringLiteral("backup")));
        const QString trace = logLines(log).join(u'\n');
        QVERIFY2(trace.contains(QStringLiteral("sendfile(")), qPrintable(trace));
        QVERIFY2(!trace.contains(QStringLiteral("copy_file_range(")), qPrintable(trace));
        QVERIFY2(!trace.contains(QStringLiteral("FICLONE")), qPrintable(trace));
    }

    // Where the file system refuses unnamed files, the new file is made under a hidden name
    // of its own, never over a file or through a link that is already there.
    void namedFileWhereUnnamedAreRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("backup") << "backup";
        QTest::newRow("restore") << "restore";
        QTest::newRow("export") << "export";
    }
    void namedFileWhereUnnamedAreRefused()
    {
        QFETCH(QString, command);
        testsupport::WorkingFolder folder;
        makeShop();
        QTemporaryDir logs;
        const QString log = logs.filePath(QStringLiteral("strace.log"));

        // Which open asks for the first unnamed file, in a traced run of the same command on
        // the same files.
        const QStringList arguments = commandArguments(command);
        QVERIFY(runTraced({QStringLiteral("-o"), log, QStringLiteral("-e"),
                           QStringLiteral("trace=openat")},
                          arguments)
                    .exitCode
                == 0);
        QVERIFY(QDir(QStringLiteral("copies")).removeRecursively());
        for (const QString &name : namesIn(folder.path()))
            QVERIFY(QFile::remove(name));
        makeShop();
        int unnamedOpen = 0;
        const QStringList lines = logLines(log);
        for (int i = 0; i < lines.size() && unnamedOpen == 0; ++i) {
            if (lines[i].contains(u"O_TMPFILE"))
                unnamedOpen = i + 1;
        }
        QVERIFY2(unnamedOpen > 0, qPrintable(lines.join(u'\n')));

        const ToolRun run
            = runTraced({QStringLiteral("-o"), log, QStringLiteral("-e"),
                         QStringLiteral("trace=openat"), QStringLiteral("-e"),
                         QStringLiteral("inject=openat:error=EOPNOTSUPP:when=%1").arg(unnamedOpen)},
                        arguments);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY(commandDone(command));
        const QStringList traced = logLines(log);
        QVERIFY2(traced.size() > unnamedOpen && traced[unnamedOpen - 1].contains(u"O_TMPFILE")
                     && traced[unnamedOpen - 1].contains(u"(INJECTED)"),
                 qPrintable(traced.mid(unnamedOpen - 2, 3).join(u'\n')));
        // The next open makes the named file: created new, never following a link.
        const QString named = traced[unnamedOpen];
        QVERIFY2(named.contains(u".tolvik-") && named.contains(u"O_CREAT")
                     && named.contains(u"O_EXCL") && named.contains(u"O_NOFOLLOW"),
                 qPrintable(named));
        QCOMPARE(namesIn(folder.path()).filter(kPendingName), QStringList());
        QCOMPARE(namesIn(QStringLiteral("copies")).filter(kPendingName), QStringList());
    }
};

TOLVIK_TEST_CLASS(ToolSyscallFaultsTest)
#include "test_ToolSyscallFaults.moc"
