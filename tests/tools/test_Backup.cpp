// Backup copies: byte for byte, no new copy for unchanged bytes, rotation at --keep that
// touches no other file, and no half copy under a final name after a kill.
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"
#include "register/RegisterLock.h"
#include "tools/BackupFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace toolfixtures;
using tools::BackupFolder;

namespace {

QDateTime at(int day, int seconds = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(0, 0).addSecs(seconds));
}

QByteArray registerWith(int tickets)
{
    QList<QStringList> list;
    for (int i = 1; i <= tickets; ++i)
        list << ticket(QString::number(i));
    return registerOf(list, tickets + 1);
}

// The file position of the process's descriptor open on a file in folder, or -1.
qint64 writingPosition(qint64 pid, const QString &folder)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QFileInfoList entries = QDir(fds).entryInfoList(QDir::System | QDir::Files);
    for (const QFileInfo &entry : entries) {
        if (!entry.symLinkTarget().startsWith(folder + u'/'))
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(entry.fileName()));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QByteArray first = info.readLine();
        if (first.startsWith("pos:"))
            return first.mid(4).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

class BackupTest : public QObject
{
    Q_OBJECT

private slots:
    void copyIsTheRegisterByteForByte()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        const QByteArray bytes = registerWith(3) + "tail"; // damage is copied too
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
        QVERIFY(QFile::setPermissions(QStringLiteral("base.dat"),
                                      QFile::ReadOwner | QFile::WriteOwner));

        const ToolRun run
            = runTool({QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies")});
        QCOMPARE(run.exitCode, 0);
        const QStringList copies = BackupFolder(QStringLiteral("copies")).copies();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(namesIn(QStringLiteral("copies")), copies);
        const QString path = QStringLiteral("copies/") + copies.first();
        QCOMPARE(testsupport::readFile(path), bytes);
        QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("Записана копия «%1»\n").arg(path));
        // Customers' names and phones: the copy is no more open than the register.
        QCOMPARE(QFileInfo(path).permissions() & 0x0FFF,
                 QFileInfo(QStringLiteral("base.dat")).permissions() & 0x0FFF);

        // The same bytes again: no new copy, and it says so.
        const ToolRun again = runTool(
            {QStringLiteral("backup"), QStringLiteral("base.dat"), QStringLiteral("--to=copies")});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(namesIn(QStringLiteral("copies")), copies);
        QCOMPARE(QString::fromUtf8(again.out),
                 QStringLiteral("База не изменилась, новая копия не нужна: «%1»\n").arg(path));
    }

    void keepsTheNewestAndNothingElse_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<int>("backups");
        QTest::newRow("keep 1") << 1 << 4;
        QTest::newRow("keep 3 of 5") << 3 << 5;
        QTest::newRow("keep more than made") << 30 << 3;
    }

    void keepsTheNewestAndNothingElse()
    {
        QFETCH(int, keep);
        QFETCH(int, backups);
        testsupport::WorkingFolder folder;
        const QStringList others
            = {QStringLiteral("base-2001-01-01-000000.dat.txt"), QStringLiteral("base-1.dat"),
               QStringLiteral("notes.txt"), QStringLiteral("base.dat")};
        for (const QString &name : others)
            QVERIFY(testsupport::writeFile(name, "mine"));
        // A link with a copy's name is not a copy, nor is a folder.
        QVERIFY(
            QFile::link(QStringLiteral("notes.txt"), QStringLiteral("base-2000-01-01-000000.dat")));
        QVERIFY(QDir().mkdir(QStringLiteral("base-2000-01-02-000000.dat")));

        const BackupFolder copies(folder.path());
        QStringList written;
        for (int i = 0; i < backups; ++i) {
            const auto stored = copies.store(registerWith(i + 1), 0600, at(1 + i, i));
            QCOMPARE(stored.status, BackupFolder::Stored::Status::Written);
            written.prepend(QFileInfo(stored.path).fileName());
            QString error;
            copies.keepNewest(keep, &error);
            QVERIFY(error.isEmpty());
        }
        QCOMPARE(copies.copies(), written.mid(0, keep));
        for (qsizetype i = 0; i < qMin<qsizetype>(keep, written.size()); ++i)
            QCOMPARE(testsupport::readFile(written[i]), registerWith(backups - int(i)));
        for (const QString &name : others)
            QCOMPARE(testsupport::readFile(name), QByteArray("mine"));
        QVERIFY(QFileInfo(QStringLiteral("base-2000-01-01-000000.dat")).isSymLink());
        QVERIFY(QFileInfo(QStringLiteral("base-2000-01-02-000000.dat")).isDir());
        QCOMPARE(namesIn(folder.path()).size(), others.size() + 2 + qMin(keep, backups));
    }

    // The command keeps --keep copies, the one it just wrote among them, and says which
    // it removed.
    void commandRemovesTheOldest()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        const QStringList old = {QStringLiteral("base-2026-12-01-210000.dat"),
                                 QStringLiteral("base-2026-12-02-210000.dat"),
                                 QStringLiteral("base-2026-12-03-210000.dat")};
        for (const QString &name : old)
            QVERIFY(testsupport::writeFile(QStringLiteral("copies/") + name, name.toUtf8()));
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerWith(2)));
        const ToolRun run
            = runTool({QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies"),
                       QStringLiteral("--keep"), QStringLiteral("2")});
        QCOMPARE(run.exitCode, 0);
        const QStringList copies = BackupFolder(QStringLiteral("copies")).copies();
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies[1], old[2]);
        QCOMPARE(testsupport::readFile(QStringLiteral("copies/") + copies[0]), registerWith(2));
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("Записана копия «copies/%1»\n"
                                "Удалена старая копия «copies/%2»\n"
                                "Удалена старая копия «copies/%3»\n")
                     .arg(copies[0], old[1], old[0]));
    }

    // Only the newest copy counts: bytes that match an older one are copied again.
    void unchangedMeansTheNewestCopy()
    {
        testsupport::WorkingFolder folder;
        const BackupFolder copies(folder.path());
        QCOMPARE(copies.store(registerWith(1), 0600, at(1)).status,
                 BackupFolder::Stored::Status::Written);
        QCOMPARE(copies.store(registerWith(2), 0600, at(2)).status,
                 BackupFolder::Stored::Status::Written);
        QCOMPARE(copies.store(registerWith(1), 0600, at(3)).status,
                 BackupFolder::Stored::Status::Written);
        QCOMPARE(copies.store(registerWith(1), 0600, at(4)).status,
                 BackupFolder::Stored::Status::Unchanged);
        QCOMPARE(copies.copies().size(), 3);
    }

    void refusedWithoutTouchingAnything_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing register")
            << QStringList {QStringLiteral("none.dat"), QStringLiteral("--to"),
                            QStringLiteral("copies")}
            << QStringLiteral("Не удалось открыть «none.dat»: нет такого файла или папки");
        QTest::newRow("missing folder")
            << QStringList {QStringLiteral("--to"), QStringLiteral("nowhere")}
            << QStringLiteral("Нет папки копий «nowhere»: нет такого файла или папки");
        QTest::newRow("folder is a file")
            << QStringList {QStringLiteral("--to"), QStringLiteral("base.dat")}
            << QStringLiteral("Нет папки копий «base.dat»: это не папка");
        QTest::newRow("no folder")
            << QStringList {} << QStringLiteral("Укажите папку копий: --to ПАПКА");
        QTest::newRow("keep 0") << QStringList {QStringLiteral("--to"), QStringLiteral("copies"),
                                                QStringLiteral("--keep"), QStringLiteral("0")}
                                << QStringLiteral("Число копий «0» должно быть целым числом от 1");
        QTest::newRow("keep not a number")
            << QStringList {QStringLiteral("--keep=+5"), QStringLiteral("--to"),
                            QStringLiteral("copies")}
            << QStringLiteral("Число копий «+5» должно быть целым числом от 1");
    }

    void refusedWithoutTouchingAnything()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerWith(1)));
        const ToolRun run = runTool(QStringList {QStringLiteral("backup")} + arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errText().startsWith(QStringLiteral("tolvik-register: ") + message),
                 qPrintable(run.errText()));
        QCOMPARE(namesIn(folder.path()),
                 (QStringList {QStringLiteral("base.dat"), QStringLiteral("copies")}));
        QVERIFY(namesIn(QStringLiteral("copies")).isEmpty());
    }

    // The program holds its register's lock all day; the timer's copies go on meanwhile.
    void copiesWhileTheProgramIsOpen()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        const QByteArray bytes = registerWith(2);
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
        const tickets::RegisterLock program;
        QVERIFY(program.held());
        const ToolRun run
            = runTool({QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies")});
        QCOMPARE(run.exitCode, 0);
        const QStringList copies = BackupFolder(QStringLiteral("copies")).copies();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(testsupport::readFile(QStringLiteral("copies/") + copies.first()), bytes);
    }

    // A save in place holds the register's bytes while it writes: the copy waits for it, and
    // gives up, keeping nothing, when the save does not end.
    void copyWaitsForASaveInPlace_data()
    {
        QTest::addColumn<int>("saveEndsAfter"); // milliseconds; -1: not while the copy waits
        QTest::newRow("save ends") << 500;
        QTest::newRow("save never ends") << -1;
    }
    void copyWaitsForASaveInPlace()
    {
        QFETCH(int, saveEndsAfter);
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        const QByteArray before = registerWith(1);
        const QByteArray after = registerWith(3);
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), before));
        const int saving = ::open("base.dat", O_RDWR | O_CLOEXEC);
        QVERIFY(saving >= 0);
        QCOMPARE(tickets::lockRegisterContents(saving, true, 0), tickets::ContentsLock::Taken);
        // Half written, as a save in place leaves the file while it writes.
        QCOMPARE(::pwrite(saving, after.constData(), size_t(after.size() / 2), 0),
                 ssize_t(after.size() / 2));

        QProcess backup;
        backup.start(QStringLiteral(TOLVIK_REGISTER),
                     {QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies")});
        QVERIFY(backup.waitForStarted());
        if (saveEndsAfter >= 0) {
            QVERIFY(!backup.waitForFinished(saveEndsAfter));
            QCOMPARE(::pwrite(saving, after.constData(), size_t(after.size()), 0),
                     ssize_t(after.size()));
            ::close(saving);
        }
        QVERIFY(backup.waitForFinished(30000));
        if (saveEndsAfter < 0)
            ::close(saving);
        const QStringList copies = BackupFolder(QStringLiteral("copies")).copies();
        if (saveEndsAfter >= 0) {
            QCOMPARE(backup.exitCode(), 0);
            QCOMPARE(copies.size(), 1);
            QCOMPARE(testsupport::readFile(QStringLiteral("copies/") + copies.first()), after);
        } else {
            QCOMPARE(backup.exitCode(), 2);
            QCOMPARE(QString::fromUtf8(backup.readAllStandardError()),
                     QStringLiteral("tolvik-register: База «base.dat» всё время записывается, "
                                    "копия не сделана; повторите позже\n"));
            QCOMPARE(namesIn(QStringLiteral("copies")), QStringList());
        }
    }

    // Killed while it writes the copy (it is stopped there, its position looked at, and only
    // then killed), the program leaves no file under a copy's name, nor any other file.
    void killedMidCopyLeavesNoCopy()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        const QString copiesPath = QDir(QStringLiteral("copies")).canonicalPath();
        // Large, so that the copy takes long enough to be caught, but no larger than a
        // register can be.
        QByteArray bytes(qsizetype(48) << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));

        bool killedMidCopy = false;
        for (int attempt = 0; attempt < 40 && !killedMidCopy; ++attempt) {
            QProcess backup;
            backup.start(QStringLiteral(TOLVIK_REGISTER),
                         {QStringLiteral("backup"), QStringLiteral("--to"), copiesPath});
            QVERIFY(backup.waitForStarted());
            const qint64 pid = backup.processId();
            qint64 position = -1;
            while (backup.state() == QProcess::Running) {
                if (writingPosition(pid, copiesPath) <= 0)
                    continue;
                ::kill(pid_t(pid), SIGSTOP);
                position = writingPosition(pid, copiesPath);
                if (position > 0 && position < bytes.size()) {
                    ::kill(pid_t(pid), SIGKILL);
                    killedMidCopy = true;
                } else {
                    ::kill(pid_t(pid), SIGCONT);
                }
                break;
            }
            QVERIFY(backup.waitForFinished());
            if (!killedMidCopy) {
                // Not caught in the copy: it finished; start again from nothing.
                for (const QString &name : namesIn(copiesPath))
                    QVERIFY(QFile::remove(copiesPath + u'/' + name));
                continue;
            }
            QCOMPARE(backup.exitStatus(), QProcess::CrashExit);
            QCOMPARE(namesIn(copiesPath), QStringList());
        }
        QVERIFY2(killedMidCopy, "no kill landed while the copy was written");
    }

    // Killed at random moments, from its start to its end: a copy under its final name is
    // always whole.
    void killedAnywhereLeavesWholeCopiesOnly()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        QByteArray bytes(qsizetype(16) << 20, 'r');
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(
            runTool({QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies")})
                .exitCode,
            0);
        const qint64 oneRun = qMax<qint64>(timer.nsecsElapsed() / 1000, 2000);
        QRandomGenerator random(20261224);
        for (int kill = 0; kill < 20; ++kill) {
            bytes[kill] = 'k'; // other bytes, so that every run writes a copy
            QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
            QProcess backup;
            backup.start(QStringLiteral(TOLVIK_REGISTER),
                         {QStringLiteral("backup"), QStringLiteral("--to"),
                          QStringLiteral("copies"), QStringLiteral("--keep"),
                          QStringLiteral("100")});
            QVERIFY(backup.waitForStarted());
            QThread::usleep(random.bounded(oneRun * 3 / 2));
            ::kill(pid_t(backup.processId()), SIGKILL);
            QVERIFY(backup.waitForFinished());
            for (const QString &name : namesIn(QStringLiteral("copies"))) {
                QVERIFY2(BackupFolder::isCopyName(name), qPrintable(name));
                QCOMPARE(QFileInfo(QStringLiteral("copies/") + name).size(), bytes.size());
            }
            // Copies are made a second apart at most once.
            QThread::msleep(kill % 4 == 0 ? 1000 : 0);
        }
    }
};

TOLVIK_TEST_CLASS(BackupTest)
#include "test_Backup.moc"
