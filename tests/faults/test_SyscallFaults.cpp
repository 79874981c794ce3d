// Saves and reads that meet failing system calls and file size limits: the register on disk
// is the one before or the one after, never a torn one, and the user is told.
#include "FaultHarness.h"
#include "FaultRegisters.h"
#include "TestMain.h"
#include "register/TicketRecord.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <csignal>

#include <sys/stat.h>

using namespace faults;

namespace {

// More than two pieces of records, so that a save takes several writes and an open several
// reads.
constexpr int kTickets = 2 * tickets::kRecordsPerChunk + 408;

} // namespace

class SyscallFaultTest : public QObject
{
    Q_OBJECT
private slots:
    void injectedError_data()
    {
        QTest::addColumn<QString>("syscalls");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("which"); // first, middle or last call, or a number
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("inPlace");

        QTest::newRow("nothing injected") << QString() << QString() << QString() << true << false;
        QTest::newRow("write ENOSPC, first") << "write"
                                             << "ENOSPC"
                                             << "first" << false << false;
        QTest::newRow("write ENOSPC, middle") << "write"
                                              << "ENOSPC"
                                              << "middle" << false << false;
        QTest::newRow("write ENOSPC, last") << "write"
                                            << "ENOSPC"
                                            << "last" << false << false;
        QTest::newRow("fsync EIO, the new file") << "fsync"
                                                 << "EIO"
                                                 << "1" << false << false;
        QTest::newRow("linkat EIO") << "linkat"
                                    << "EIO"
                                    << "1" << false << false;
        QTest::newRow("rename EIO") << "rename,renameat,renameat2"
                                    << "EIO"
                                    << "1" << false << false;
        // The folder sync comes after the rename: the new register is in place, but the
        // user must still hear that it may not survive a power cut.
        QTest::newRow("fsync EIO, the folder") << "fsync"
                                               << "EIO"
                                               << "2" << true << false;
        // In place (the file has a second name), over a register that ends in two records
        // without a ticket, so that the file is also shortened: any failure puts the old
        // contents back.
        QTest::newRow("in place: nothing injected")
            << QString() << QString() << QString() << true << true;
        QTest::newRow("in place: write EIO") << "write"
                                             << "EIO"
                                             << "first" << false << true;
        QTest::newRow("in place: ftruncate EIO") << "ftruncate"
                                                 << "EIO"
                                                 << "1" << false << true;
        QTest::newRow("in place: fdatasync EIO") << "fdatasync"
                                                 << "EIO"
                                                 << "1" << false << true;
    }
    void injectedError()
    {
        FAULTS_REQUIRE_TOOL("strace");
        QFETCH(QString, syscalls);
        QFETCH(QString, error);
        QFETCH(QString, which);
        QFETCH(bool, replaced);
        QFETCH(bool, inPlace);

        Scene scene;
        const QByteArray blank(inPlace ? 2 * tickets::kRecordSize : 0, '\0');
        const QByteArray before = registerBytes(kTickets) + blank;
        const QByteArray after = registerBytes(kTickets + 1);
        QVERIFY(scene.writeRegister(before));
        if (inPlace)
            QVERIFY(scene.linkRegisterElsewhere());
        QStringList strace {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-o"),
                            QStringLiteral("/dev/null")};
        if (!syscalls.isEmpty()) {
            int when = which.toInt();
            if (when == 0) {
                // A save in place writes the whole register with one call.
                const QList<int> writes = registerWrites(scene, before);
                QVERIFY2(writes.size() >= (inPlace ? 1 : 3),
                         qPrintable(QString::number(writes.size())));
                when = which == u"first" ? writes.first()
                    : which == u"middle" ? writes[writes.size() / 2]
                                         : writes.last();
            }
            strace << QStringLiteral("-e")
                   << QStringLiteral("inject=%1:error=%2:when=%3").arg(syscalls, error).arg(when);
        }
        QVERIFY(scene.writeRegister(before));

        const DriverRun run = scene.run({QStringLiteral("load-change-save")}, strace);

        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics));
        QVERIFY(scene.registerBytes() == (replaced ? after : before));
        QCOMPARE(run.messages, syscalls.isEmpty() ? QStringList() : QStringList {kSaveFailed});
        QCOMPARE(scene.leftovers(), QStringList());
    }

    // Where the file system does not make unnamed files, the new register waits under its
    // pending name, created new and never through a link; where the folder refuses new files,
    // the register is rewritten in place.
    void unnamedFileRefused_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("not supported: a named new file") << "EOPNOTSUPP" << false;
        QTest::newRow("not allowed: written in place") << "EACCES" << true;
    }
    void unnamedFileRefused()
    {
        FAULTS_REQUIRE_TOOL("strace");
        QFETCH(QString, error);
        QFETCH(bool, inPlace);
        Scene scene;
        const QByteArray before = registerBytes(kTickets);
        const QString log = scene.scratchFile(QStringLiteral("open.log"));
        const QStringList traceOpens {QStringLiteral("strace"), QStringLiteral("-f"),
                                      QStringLiteral("-o"),     log,
                                      QStringLiteral("-e"),     QStringLiteral("trace=openat")};

        // Which open asks for the unnamed file, in a save of the same register.
        QVERIFY(scene.writeRegister(before));
        QVERIFY(scene.run({QStringLiteral("load-change-save")}, traceOpens).finished);
        QStringList lines = straceLog(log);
        const qsizetype unnamedOpen
            = std::find_if(lines.cbegin(), lines.cend(),
                           [](const QString &line) { return line.contains(u"O_TMPFILE"); })
            - lines.cbegin();
        QVERIFY2(unnamedOpen < lines.size(), qPrintable(lines.join(u'\n')));

        QVERIFY(scene.writeRegister(before));
        struct stat old;
        QVERIFY(::stat(QFile::encodeName(scene.registerPath()).constData(), &old) == 0);
        const DriverRun run
            = scene.run({QStringLiteral("load-change-save")},
                        traceOpens
                            + QStringList {QStringLiteral("-e"),
                                           QStringLiteral("inject=openat:error=%1:when=%2")
                                               .arg(error)
                                               .arg(unnamedOpen + 1)});
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics));
        QCOMPARE(run.messages, QStringList());
        QVERIFY(scene.registerBytes() == registerBytes(kTickets + 1));
        QCOMPARE(scene.leftovers(), QStringList());
        struct stat saved;
        QVERIFY(::stat(QFile::encodeName(scene.registerPath()).constData(), &saved) == 0);
        QCOMPARE(saved.st_ino == old.st_ino, inPlace);

        lines = straceLog(log);
        QVERIFY2(unnamedOpen + 1 < lines.size() && lines[unnamedOpen].contains(u"O_TMPFILE")
                     && lines[unnamedOpen].contains(u"(INJECTED)"),
                 qPrintable(lines.mid(unnamedOpen - 1, 3).join(u'\n')));
        const QString next = lines[unnamedOpen + 1];
        if (inPlace) {
            QVERIFY2(!next.contains(u"O_CREAT"), qPrintable(next));
        } else {
            QVERIFY2(next.contains(u"\"base.dat.tolvik-new\"") && next.contains(u"O_CREAT")
                         && next.contains(u"O_EXCL") && next.contains(u"O_NOFOLLOW"),
                     qPrintable(next));
        }
    }

    // Under a file size limit smaller than the register a save fails with EFBIG and is told:
    // the driver ignores SIGXFSZ at its start as the program does, from the default that a
    // shell leaves it at.
    void fileSizeLimit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("inPlace");
        const qint64 size = registerBytes(kTickets + 1).size();
        QTest::newRow("0") << qint64(0) << false << false;
        QTest::newRow("923") << qint64(923) << false << false;
        QTest::newRow("924") << qint64(924) << false << false;
        QTest::newRow("925") << qint64(925) << false << false;
        QTest::newRow("half") << size / 2 << false << false;
        QTest::newRow("all but the last byte") << size - 1 << false << false;
        QTest::newRow("the whole register") << size << true << false;
        // In place the old register is below the limit: the longer one must not be begun.
        QTest::newRow("in place: all but the last byte") << size - 1 << false << true;
        QTest::newRow("in place: the whole register") << size << true << true;
    }
    void fileSizeLimit()
    {
        FAULTS_REQUIRE_TOOL("prlimit");
        QFETCH(qint64, limit);
        QFETCH(bool, replaced);
        QFETCH(bool, inPlace);

        Scene scene;
        const QByteArray before = registerBytes(kTickets);
        QVERIFY(scene.writeRegister(before));
        if (inPlace)
            QVERIFY(scene.linkRegisterElsewhere());

        const DriverRun run
            = scene.run({QStringLiteral("load-change-save")},
                        {QStringLiteral("prlimit"), QStringLiteral("--fsize=%1").arg(limit)},
                        [] { ::signal(SIGXFSZ, SIG_DFL); });

        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics));
        QVERIFY(scene.registerBytes() == (replaced ? registerBytes(kTickets + 1) : before));
        QCOMPARE(run.messages, replaced ? QStringList() : QStringList {kSaveFailed});
        QCOMPARE(scene.leftovers(), QStringList());
    }

    // The program itself under the limit, started as a shell starts it: the save it is asked
    // for fails and says so, the program goes on, and the register is as it was.
    void fileSizeLimitInTheProgram_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("saved");
        const qint64 size = registerBytes(kTickets).size();
        QTest::newRow("by rename, half") << size / 2 << false << false;
        QTest::newRow("by rename, all but the last byte") << size - 1 << false << false;
        // The same length again: the write is cut short at the limit, and the old bytes
        // are put back.
        QTest::newRow("in place, all but the last byte") << size - 1 << true << false;
        QTest::newRow("the whole register") << size << false << true;
    }
    void fileSizeLimitInTheProgram()
    {
        FAULTS_REQUIRE_TOOL("prlimit");
        QFETCH(qint64, limit);
        QFETCH(bool, inPlace);
        QFETCH(bool, saved);
        Scene scene;
        const QByteArray before = registerBytes(kTickets);
        QVERIFY(scene.writeRegister(before));
        if (inPlace)
            QVERIFY(scene.linkRegisterElsewhere());

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(ANSWERER_PLUGINS));
        environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                           QStringLiteral("tolvikanswerer"));
        environment.insert(QStringLiteral("TOLVIK_ANSWERER_COMMANDS"), QStringLiteral("N9"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(scene.path());
        program.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_DFL); });
        program.start(QStringLiteral("prlimit"),
                      {QStringLiteral("--fsize=%1").arg(limit), QStringLiteral(TOLVIK_PROGRAM)});
        QVERIFY(program.waitForStarted());
        const Undo end([&program] {
            program.kill();
            program.waitForFinished();
        });
        QStringList lines;
        QElapsedTimer timer;
        timer.start();
        while (!lines.contains(u"done N9") && timer.elapsed() < 30000
               && program.state() == QProcess::Running) {
            program.waitForReadyRead(100);
            while (program.canReadLine())
                lines << QString::fromUtf8(program.readLine()).chopped(1);
        }
        QStringList expected {QStringLiteral("window TForm1")};
        if (!saved)
            expected << QStringLiteral("message Tolvik|") + kSaveFailed;
        expected << QStringLiteral("done N9");
        QCOMPARE(lines, expected);
        QVERIFY(!program.waitForFinished(300));
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(scene.registerBytes() == before);
        QStringList left = scene.leftovers();
        left.removeAll(QStringLiteral(".base.dat.lock")); // the program's lock, which stays
        QCOMPARE(left, QStringList());
    }

    // The new register reaches the disk before it takes the old one's name, and the folder
    // that holds it (the last one opened before the rename) is synced after that, so that a power
    // cut finds one whole register or the other.
    void orderOfTheSave()
    {
        FAULTS_REQUIRE_TOOL("strace");
        Scene scene;
        QVERIFY(scene.writeRegister(registerBytes(kTickets)));
        const QString log = scene.scratchFile(QStringLiteral("order.log"));

        const DriverRun run = scene.run(
            {QStringLiteral("load-change-save")},
            {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-o"), log,
             QStringLiteral("-e"),
             QStringLiteral("trace=openat,write,fdatasync,fsync,rename,renameat,renameat2")});
        QVERIFY(run.finished && run.messages.isEmpty());
        const QByteArray after = registerBytes(kTickets + 1);
        QVERIFY(scene.registerBytes() == after);

        // The new register is the file that received all its bytes; from its sync on it is
        // not written again, and it is synced before it takes the register's name.
        const QStringList lines = straceLog(log);
        const QRegularExpression rename(
            QStringLiteral("\\brename(?:at2?)?\\(.*\"base\\.dat\"(?:, \\d+)?\\) = 0"));
        const QRegularExpression folderOpen(
            QStringLiteral("\\bopenat\\(.*O_DIRECTORY.*\\) = (\\d+)"));
        QHash<int, qint64> bytesWritten;
        int renamed = -1, folder = -1, folderSync = -1, dataSync = -1, newFile = -1;
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines[i];
            if (const auto m = kTracedWrite.match(line); m.hasMatch()) {
                const int fd = m.captured(1).toInt();
                QVERIFY2(fd != newFile, qPrintable(line));
                bytesWritten[fd] += qMax<qint64>(0, m.captured(2).toLongLong());
            } else if (const auto m = kTracedSync.match(line); m.hasMatch()) {
                const int fd = m.captured(1).toInt();
                if (renamed < 0 && bytesWritten.value(fd) == after.size() && newFile < 0) {
                    newFile = fd;
                    dataSync = i;
                } else if (renamed >= 0 && fd == folder) {
                    folderSync = i;
                }
            } else if (rename.match(line).hasMatch()) {
                renamed = i;
            } else if (const auto m = folderOpen.match(line); m.hasMatch() && renamed < 0) {
                folder = m.captured(1).toInt();
            }
        }
        const QString trace = lines.mid(qMax(0, dataSync - 3)).join(u'\n');
        QVERIFY2(dataSync >= 0, qPrintable(trace));
        QVERIFY2(renamed > dataSync, qPrintable(trace));
        QVERIFY2(folderSync > renamed, qPrintable(trace));
    }

    // A register that fails partway through reading is never replaced by what was read of
    // it, however many saves follow.
    void readFailsPartway_data()
    {
        QTest::addColumn<int>("failingRead");
        QTest::addColumn<int>("ticketsRead");
        QTest::newRow("first read") << 1 << 0;
        QTest::newRow("second read") << 2 << tickets::kRecordsPerChunk;
        QTest::newRow("third read") << 3 << 2 * tickets::kRecordsPerChunk;
    }
    void readFailsPartway()
    {
        FAULTS_REQUIRE_TOOL("strace");
        QFETCH(int, failingRead);
        QFETCH(int, ticketsRead);
        Scene scene;
        const QByteArray before = registerBytes(kTickets);
        QVERIFY(scene.writeRegister(before));

        const DriverRun run
            = scene.run({QStringLiteral("load-change-save"), QStringLiteral("2")},
                        {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-o"),
                         QStringLiteral("/dev/null"), QStringLiteral("-P"), scene.registerPath(),
                         QStringLiteral("-e"), QStringLiteral("trace=read"), QStringLiteral("-e"),
                         QStringLiteral("inject=read:error=EIO:when=%1").arg(failingRead)});

        QVERIFY2(run.finished, qPrintable(run.diagnostics));
        QVERIFY2(run.diagnostics.contains(QStringLiteral("tickets read %1").arg(ticketsRead)),
                 qPrintable(run.diagnostics));
        QCOMPARE(run.messages, (QStringList {kOpenFailed, kSaveFailed, kSaveFailed}));
        QVERIFY(scene.registerBytes() == before);
        QCOMPARE(scene.leftovers(), QStringList());
    }

    // A register with a second name (so saved in place) that grows past any register while
    // the program runs is not read into memory to be put back: the saves are refused and the
    // file is left as it is.
    void registerGrownPastAnyRegister()
    {
        Scene scene;
        QVERIFY(scene.writeRegister(registerBytes(3)));
        QVERIFY(scene.linkRegisterElsewhere());
        const DriverRun run = scene.run({QStringLiteral("load-change-save"), QStringLiteral("2"),
                                         QStringLiteral("truncate -s 100G base.dat")});
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics));
        QCOMPARE(run.messages, (QStringList {kSaveFailed, kSaveFailed}));
        QCOMPARE(QFileInfo(scene.registerPath()).size(), qint64(100) << 30);
        QCOMPARE(scene.leftovers(), QStringList());
    }
};

TOLVIK_TEST_CLASS(SyscallFaultTest)
#include "test_SyscallFaults.moc"
