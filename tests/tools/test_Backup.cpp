// Backup copies: byte for byte, no new copy for unchanged bytes, rotation at --keep that
// touches no other file, and no half copy under a final name after a kill.
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"
#include "register/RegisterFile.h"
#include "register/RegisterLock.h"
#include "tools/BackupFolder.h"
#include "tools/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

// The name of a copy of the register base.dat of the working folder.
QString copyOfBase(const QDateTime &when)
{
    return BackupFolder::copyName(when, BackupFolder::registerMark(QStringLiteral("base.dat")));
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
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

constexpr uid_t kNobody = 65534;

bool ownedBy(const QString &path, uid_t owner, mode_t mode)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid == owner
        && info.st_gid == gid_t(owner) && (info.st_mode & 07777) == mode;
}

bool giveTo(const QString &path, uid_t owner)
{
    return ::lchown(QFile::encodeName(path).constData(), owner, gid_t(owner)) == 0;
}

bool canBecomeNobody()
{
    return ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
}

// tolvik-register run by root, or by nobody through setpriv.
ToolRun runAs(bool asNobody, const QStringList &arguments)
{
    QStringList command;
    if (asNobody)
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=65534")
                << QStringLiteral("--regid=65534") << QStringLiteral("--clear-groups");
    command << QStringLiteral(TOLVIK_REGISTER) << arguments;
    QProcess process;
    process.start(command.takeFirst(), command);
    return finishRun(process);
}

// The backup command in this process, on a clock that says now.
int backupAt(const QDateTime &now, int keep)
{
    QByteArray said;
    const auto keepSaid = [&said](QByteArrayView bytes) {
        said += bytes;
        return 0;
    };
    const tools::Console console(keepSaid, keepSaid);
    const int status = tools::runCommand({QStringLiteral("backup"), QStringLiteral("--to"),
                                          QStringLiteral("copies"), QStringLiteral("--keep"),
                                          QString::number(keep)},
                                         console, now);
    if (status != tools::kExitDone)
        qWarning("%s", said.constData());
    return status;
}

} // namespace

class BackupTest : public QObject
{
    Q_OBJECT

private slots:
    // Customers' names and phones: a copy is no more open than the register, and it is data,
    // so it never runs and never takes another user's rights. Nor is it the register to the
    // register's users: none of its extended attributes go with it.
    void copyIsTheRegisterByteForByte_data()
    {
        QTest::addColumn<int>("registerMode");
        QTest::addColumn<int>("copyMode");
        QTest::newRow("0600") << 0600 << 0600;
        QTest::newRow("0640") << 0640 << 0640;
        QTest::newRow("0755") << 0755 << 0644;
        QTest::newRow("04750") << 04750 << 0640;
    }

    void copyIsTheRegisterByteForByte()
    {
        QFETCH(int, registerMode);
        QFETCH(int, copyMode);
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        const QByteArray bytes = registerWith(3) + "tail"; // damage is copied too
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
        QVERIFY(::chmod("base.dat", mode_t(registerMode)) == 0);
        const bool attributes = ::setxattr("base.dat", "user.shop", "kassa", 5, 0) == 0;

        const ToolRun run
            = runTool({QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies")});
        QCOMPARE(run.exitCode, 0);
        const QStringList copies
            = BackupFolder(QStringLiteral("copies"), QStringLiteral("base.dat")).copies();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(namesIn(QStringLiteral("copies")), copies);
        const QString path = QStringLiteral("copies/") + copies.first();
        QCOMPARE(testsupport::readFile(path), bytes);
        QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("Записана копия «%1»\n").arg(path));
        QCOMPARE(modeOf(path) & 07777, mode_t(copyMode));
        if (attributes) {
            char value[16];
            QCOMPARE(
                ::getxattr(QFile::encodeName(path).constData(), "user.shop", value, sizeof value),
                ssize_t(-1));
            QCOMPARE(errno, ENODATA);
        }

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
        // Copies of other registers and of earlier versions, whose register is not known.
        const QString otherRegister = BackupFolder::copyName(
            at(1), BackupFolder::registerMark(QStringLiteral("other/base.dat")));
        const QStringList others = {QStringLiteral("base-2001-01-01-000000.dat.txt"),
                                    QStringLiteral("base-1.dat"),
                                    QStringLiteral("notes.txt"),
                                    QStringLiteral("base.dat"),
                                    QStringLiteral("base-2000-01-03-000000.dat"),
                                    otherRegister};
        for (const QString &name : others)
            QVERIFY(testsupport::writeFile(name, "mine"));
        // A link with a copy's name is not a copy, nor is a folder.
        QVERIFY(QFile::link(QStringLiteral("notes.txt"), copyOfBase(at(2))));
        QVERIFY(QDir().mkdir(copyOfBase(at(3))));

        const BackupFolder copies(folder.path(), QStringLiteral("base.dat"));
        QStringList written;
        for (int i = 0; i < backups; ++i) {
            const auto stored = copies.store(registerWith(i + 1), 0600, at(4 + i, i));
            QCOMPARE(stored.status, BackupFolder::Stored::Status::Written);
            written.prepend(QFileInfo(stored.path).fileName());
            QString error;
            copies.keepNewest(keep, stored.path, &error);
            QVERIFY(error.isEmpty());
        }
        QCOMPARE(copies.copies(), written.mid(0, keep));
        for (qsizetype i = 0; i < qMin<qsizetype>(keep, written.size()); ++i)
            QCOMPARE(testsupport::readFile(written[i]), registerWith(backups - int(i)));
        for (const QString &name : others)
            QCOMPARE(testsupport::readFile(name), QByteArray("mine"));
        QVERIFY(QFileInfo(copyOfBase(at(2))).isSymLink());
        QVERIFY(QFileInfo(copyOfBase(at(3))).isDir());
        QCOMPARE(namesIn(folder.path()).size(), others.size() + 2 + qMin(keep, backups));
    }

    // A clock once ahead left copies dated later than today: the copy just made is still the
    // newest, and the later-dated ones go first.
    void theNewCopyOutranksCopiesDatedLater_data()
    {
        using Dates = QList<QDateTime>;
        QTest::addColumn<Dates>("older"); // the copies there, oldest first
        QTest::addColumn<int>("keep");
        QTest::addColumn<Dates>("kept"); // which of them are kept besides the new copy

        const auto days = [](int year, int month, int count) {
            Dates list;
            for (int day = 1; day <= count; ++day)
                list << QDateTime(QDate(year, month, day), QTime(3, 0));
            return list;
        };
        const Dates ahead = days(2027, 1, 30);
        const Dates december = days(2026, 12, 2);
        QTest::newRow("keep 1, one copy dated later") << ahead.mid(0, 1) << 1 << Dates();
        QTest::newRow("keep 30 among 30 dated later") << ahead << 30 << ahead.mid(1);
        QTest::newRow("earlier copies rank above later ones")
            << december + ahead << 4 << Dates {december[0], december[1], ahead[29]};
    }

    void theNewCopyOutranksCopiesDatedLater()
    {
        using Dates = QList<QDateTime>;
        QFETCH(Dates, older);
        QFETCH(int, keep);
        QFETCH(Dates, kept);
        testsupport::WorkingFolder folder;
        for (const QDateTime &when : older)
            QVERIFY(testsupport::writeFile(copyOfBase(when), "older"));
        const BackupFolder copies(folder.path(), QStringLiteral("base.dat"));
        const auto stored = copies.store(registerWith(1), 0600, at(24, 9 * 3600));
        QCOMPARE(stored.status, BackupFolder::Stored::Status::Written);
        QString error;
        copies.keepNewest(keep, stored.path, &error);
        QVERIFY(error.isEmpty());
        QCOMPARE(testsupport::readFile(stored.path), registerWith(1));
        QStringList expected {QFileInfo(stored.path).fileName()};
        for (const QDateTime &when : kept)
            expected << copyOfBase(when);
        expected.sort();
        QCOMPARE(namesIn(folder.path()), expected);
    }

    // The command keeps --keep copies of its register, the one it just wrote among them,
    // removes the one dated after it first, says which it removed, and leaves alone the
    // copies of another register and those of earlier versions.
    void commandRemovesTheOldest()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        const auto evening = [](int day) {
            return QDateTime(QDate(2020, 12, day), QTime(21, 0));
        };
        const QStringList old
            = {copyOfBase(evening(1)), copyOfBase(evening(2)), copyOfBase(evening(3))};
        const QString later = copyOfBase(QDateTime(QDate(2099, 1, 1), QTime(0, 0)));
        const QStringList foreign
            = {QStringLiteral("base-2020-11-30-210000.dat"),
               BackupFolder::copyName(evening(4),
                                      BackupFolder::registerMark(QStringLiteral("../base.dat")))};
        for (const QString &name : old + foreign + QStringList {later})
            QVERIFY(testsupport::writeFile(QStringLiteral("copies/") + name, name.toUtf8()));
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerWith(2)));
        const ToolRun run
            = runTool({QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies"),
                       QStringLiteral("--keep"), QStringLiteral("2")});
        QCOMPARE(run.exitCode, 0);
        const QStringList copies
            = BackupFolder(QStringLiteral("copies"), QStringLiteral("base.dat")).copies();
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies[1], old[2]);
        QCOMPARE(testsupport::readFile(QStringLiteral("copies/") + copies[0]), registerWith(2));
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("Записана копия «copies/%1»\n"
                                "Удалена старая копия «copies/%2»\n"
                                "Удалена старая копия «copies/%3»\n"
                                "Удалена старая копия «copies/%4»\n")
                     .arg(copies[0], old[1], old[0], later));
        for (const QString &name : foreign)
            QCOMPARE(testsupport::readFile(QStringLiteral("copies/") + name), name.toUtf8());
    }

    // Two shops back up into one folder on a stick, each keeping two copies: neither removes
    // a copy of the other.
    void registersSharingAFolderKeepTheirOwn()
    {
        testsupport::WorkingFolder folder;
        for (const char *name : {"stick", "first", "second"})
            QVERIFY(QDir().mkdir(QString::fromLatin1(name)));
        for (int round = 1; round <= 3; ++round) {
            for (const char *shop : {"first", "second"}) {
                const QString register_ = QString::fromLatin1(shop) + QStringLiteral("/base.dat");
                QVERIFY(testsupport::writeFile(register_, registerWith(round)));
                const BackupFolder copies(QStringLiteral("stick"), register_);
                const auto stored = copies.store(registerWith(round), 0600, at(round, round * 60));
                QCOMPARE(stored.status, BackupFolder::Stored::Status::Written);
                QString error;
                copies.keepNewest(2, stored.path, &error);
                QVERIFY(error.isEmpty());
            }
        }
        for (const char *shop : {"first", "second"}) {
            const BackupFolder copies(QStringLiteral("stick"),
                                      QString::fromLatin1(shop) + QStringLiteral("/base.dat"));
            QCOMPARE(copies.copies().size(), 2);
            QCOMPARE(testsupport::readFile(copies.pathOf(copies.copies().first())),
                     registerWith(3));
        }
        QCOMPARE(namesIn(QStringLiteral("stick")).size(), 4);
        QVERIFY(BackupFolder::registerMark(QStringLiteral("first/base.dat"))
                != BackupFolder::registerMark(QStringLiteral("second/base.dat")));
        // A link to a register names the same register.
        QVERIFY(QFile::link(QStringLiteral("first/base.dat"), QStringLiteral("link.dat")));
        QCOMPARE(BackupFolder::registerMark(QStringLiteral("link.dat")),
                 BackupFolder::registerMark(QStringLiteral("first/base.dat")));
    }

    // The folder of copies is made when it is missing, one level only and for its user alone.
    void missingFolderIsMade()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerWith(1)));
        const ToolRun run = runTool(
            {QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("backups")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFileInfo(QStringLiteral("backups")).isDir());
        QCOMPARE(modeOf(QStringLiteral("backups")) & 07777, mode_t(0700));
        const QStringList copies
            = BackupFolder(QStringLiteral("backups"), QStringLiteral("base.dat")).copies();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("Создана папка копий «backups»\nЗаписана копия «backups/%1»\n")
                     .arg(copies.first()));
    }

    // Only the newest copy counts: bytes that match an older one are copied again.
    void unchangedMeansTheNewestCopy()
    {
        testsupport::WorkingFolder folder;
        const BackupFolder copies(folder.path(), QStringLiteral("base.dat"));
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
        QTest::newRow("missing folder and parent")
            << QStringList {QStringLiteral("--to"), QStringLiteral("nowhere/copies")}
            << QStringLiteral("Нет папки копий «nowhere/copies»: нет такого файла или папки");
        QTest::newRow("dangling link as folder")
            << QStringList {QStringLiteral("--to"), QStringLiteral("gone")}
            << QStringLiteral("Нет папки копий «gone»: нет такого файла или папки");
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
        QVERIFY(QFile::link(QStringLiteral("nothing-here"), QStringLiteral("gone")));
        const ToolRun run = runTool(QStringList {QStringLiteral("backup")} + arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errText().startsWith(QStringLiteral("tolvik-register: ") + message),
                 qPrintable(run.errText()));
        QCOMPARE(namesIn(folder.path()),
                 (QStringList {QStringLiteral("base.dat"), QStringLiteral("copies"),
                               QStringLiteral("gone")}));
        QVERIFY(namesIn(QStringLiteral("copies")).isEmpty());
    }

    // The program holds its register's locks all day; the timer's copies, the checks and the
    // exports go on meanwhile, also once a save has moved the lock to a new file.
    void readingCommandsWhileTheProgramIsOpen_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<bool>("programSaved");
        for (const bool saved : {false, true}) {
            const char *when = saved ? "after a save" : "before a save";
            QTest::addRow("backup, %s", when)
                << QStringList {QStringLiteral("backup"), QStringLiteral("--to"),
                                QStringLiteral("copies")}
                << saved;
            QTest::addRow("check, %s", when) << QStringList {QStringLiteral("check")} << saved;
            QTest::addRow("export, %s", when)
                << QStringList {QStringLiteral("export"), QStringLiteral("--output"),
                                QStringLiteral("out.csv")}
                << saved;
        }
    }
    void readingCommandsWhileTheProgramIsOpen()
    {
        QFETCH(QStringList, command);
        QFETCH(bool, programSaved);
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerWith(2)));
        tickets::RegisterLock program;
        QVERIFY(program.held());
        if (programSaved) {
            tickets::RegisterFile file;
            file.requireLock(program);
            tickets::TicketTable table;
            tickets::ProgramVariables vars;
            QCOMPARE(file.open(table, vars), tickets::RegisterFile::OpenResult::Opened);
            QVERIFY(file.save(table, vars));
        }
        const QByteArray bytes = testsupport::readFile(QStringLiteral("base.dat"));
        const ToolRun run = runTool(command);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errText()));
        if (command.first() == u"backup") {
            const QStringList copies
                = BackupFolder(QStringLiteral("copies"), QStringLiteral("base.dat")).copies();
            QCOMPARE(copies.size(), 1);
            QCOMPARE(testsupport::readFile(QStringLiteral("copies/") + copies.first()), bytes);
        }
        if (command.first() == u"export")
            QVERIFY(testsupport::readFile(QStringLiteral("out.csv")).size() > 0);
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
        const QStringList copies
            = BackupFolder(QStringLiteral("copies"), QStringLiteral("base.dat")).copies();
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

    // A newest copy as long as the register is compared with it to the end, while the new
    // copy is being made: one byte of difference anywhere makes a new copy, whole; none
    // leaves the folder as it was.
    void copyOfTheSameLength_data()
    {
        QTest::addColumn<qint64>("differs"); // where the newest copy differs; -1: nowhere
        const qint64 size = (qint64(9) << 20) + 5; // several pieces of the kernel's copy
        QTest::newRow("first byte") << qint64(0);
        QTest::newRow("middle") << size / 2;
        QTest::newRow("last byte") << size - 1;
        QTest::newRow("nowhere") << qint64(-1);
    }
    void copyOfTheSameLength()
    {
        QFETCH(qint64, differs);
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        QByteArray bytes((qint64(9) << 20) + 5, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 13 + i / 4096);
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
        QByteArray older = bytes;
        if (differs >= 0)
            older[differs] = char(older[differs] ^ 0x20);
        const QString olderName = copyOfBase(QDateTime(QDate(2026, 12, 23), QTime(20, 0)));
        QVERIFY(testsupport::writeFile(QStringLiteral("copies/") + olderName, older));

        const ToolRun run
            = runTool({QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies")});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QStringList names = namesIn(QStringLiteral("copies"));
        if (differs < 0) {
            QCOMPARE(names, QStringList {olderName});
            QCOMPARE(QString::fromUtf8(run.out),
                     QStringLiteral("База не изменилась, новая копия не нужна: «copies/%1»\n")
                         .arg(olderName));
            return;
        }
        QCOMPARE(names.size(), 2);
        QCOMPARE(names.first(), olderName);
        QCOMPARE(testsupport::readFile(QStringLiteral("copies/") + names.last()), bytes);
        QCOMPARE(testsupport::readFile(QStringLiteral("copies/") + olderName), older);
    }

    // Several backups in one second, each of other bytes: every copy is named after the one
    // before, so that the last name holds the last register, whatever --keep removed. A copy
    // an hour ahead of the clock is followed; one a year ahead (a clock once far wrong) is
    // passed over and goes first.
    void namesSortAsTheCopiesWereMade_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<int>("ahead"); // seconds ahead of the clock of a copy already there
        QTest::addColumn<int>("firstName"); // seconds after the clock of the first new copy
        const int hour = 3600;
        const int year = 365 * 24 * 3600;
        QTest::newRow("keep 1") << 1 << -1 << 0;
        QTest::newRow("keep 2") << 2 << -1 << 0;
        QTest::newRow("keep 2, a copy an hour ahead") << 2 << hour << hour + 1;
        QTest::newRow("keep 1, a copy a year ahead") << 1 << year << 0;
        QTest::newRow("keep 5, a copy a day ahead") << 5 << 24 * hour << 24 * hour + 1;
    }
    void namesSortAsTheCopiesWereMade()
    {
        QFETCH(int, keep);
        QFETCH(int, ahead);
        QFETCH(int, firstName);
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        const QDateTime now(QDate(2026, 12, 24), QTime(20, 49, 46));
        QString earlier;
        if (ahead >= 0) {
            earlier = copyOfBase(now.addSecs(ahead));
            QVERIFY(testsupport::writeFile(QStringLiteral("copies/") + earlier, "earlier"));
        }
        constexpr int kBackups = 4;
        for (int i = 1; i <= kBackups; ++i) {
            QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerWith(i)));
            QCOMPARE(backupAt(now, keep), 0);
        }
        // The same bytes once more: no new copy.
        QCOMPARE(backupAt(now, keep), 0);

        QStringList expected;
        for (int i = kBackups; i >= 1; --i)
            expected << copyOfBase(now.addSecs(firstName + i - 1));
        if (ahead >= 0)
            expected << earlier;
        // The copy a year ahead ranks below every other.
        if (ahead >= 0 && firstName == 0)
            std::stable_sort(expected.begin(), expected.end(),
                             [&earlier](const QString &a, const QString &b) {
                                 return a != earlier && b == earlier;
                             });
        expected = expected.mid(0, keep);
        const QStringList copies
            = BackupFolder(QStringLiteral("copies"), QStringLiteral("base.dat")).copies();
        QStringList sorted = expected;
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        QCOMPARE(copies, sorted);
        for (int i = 0; i < qMin(keep, kBackups); ++i)
            QCOMPARE(testsupport::readFile(QStringLiteral("copies/") + expected[i]),
                     registerWith(kBackups - i));
    }

    // A user who swaps the copies folder with a link to a folder of root's, over and over,
    // while root's daily backup rotates the copies, or while root restores the register
    // (which keeps the register as it was among the copies): root never lists, writes or
    // removes a file in the folder the link leads to.
    void rootIgnoresASwappedFolder_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("backup --keep 1") << false;
        QTest::newRow("restore") << true;
    }
    void rootIgnoresASwappedFolder()
    {
        QFETCH(bool, restore);
        if (!canBecomeNobody())
            QSKIP("needs root and setpriv");
        testsupport::WorkingFolder folder;
        QVERIFY(::chmod(".", 0755) == 0);
        QVERIFY(QDir().mkdir(QStringLiteral("secret")));
        QVERIFY(::chmod("secret", 0700) == 0);
        const QString copiesFolder = restore ? QStringLiteral("backups") : QStringLiteral("copies");
        QVERIFY(QDir().mkpath(QStringLiteral("shop/") + copiesFolder));
        for (int i = 1; i <= 2; ++i)
            QVERIFY(testsupport::writeFile(QStringLiteral("copy%1.dat").arg(i), registerWith(i)));
        QVERIFY(testsupport::writeFile(QStringLiteral("shop/base.dat"), registerWith(2)));
        QVERIFY(QFile::link(folder.file(QStringLiteral("secret")), QStringLiteral("shop/decoy")));
        for (const QString &name : {QStringLiteral("shop"), QStringLiteral("shop/") + copiesFolder,
                                    QStringLiteral("shop/base.dat"), QStringLiteral("shop/decoy")})
            QVERIFY(giveTo(name, kNobody));
        // Root's files, named as old copies of the shop's register.
        const QString mark = BackupFolder::registerMark(QStringLiteral("shop/base.dat"));
        QStringList decoys;
        for (int day = 1; day <= 9; ++day) {
            decoys << QStringLiteral("secret/")
                    + BackupFolder::copyName(QDateTime(QDate(2020, 1, day), QTime(12, 0)), mark);
            QVERIFY(testsupport::writeFile(decoys.last(), "root's own"));
        }

        auto *swaps = static_cast<std::atomic<long> *>(::mmap(nullptr, sizeof(std::atomic<long>),
                                                              PROT_READ | PROT_WRITE,
                                                              MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        QVERIFY(swaps != MAP_FAILED);
        new (swaps) std::atomic<long>(0);
        const QByteArray swapped = QFile::encodeName(QStringLiteral("shop/") + copiesFolder);
        const pid_t swapper = ::fork();
        QVERIFY(swapper >= 0);
        if (swapper == 0) {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(1);
            for (;;) {
                if (::renameat2(AT_FDCWD, swapped.constData(), AT_FDCWD, "shop/decoy",
                                RENAME_EXCHANGE)
                    == 0)
                    swaps->fetch_add(1);
            }
        }
        int written = 0;
        for (int run = 0; run < 300; ++run) {
            ToolRun tool;
            if (restore) {
                // Each restore replaces the register with the other copy, keeping it first.
                tool = runTool({QStringLiteral("restore"),
                                folder.file(QStringLiteral("copy%1.dat").arg(run % 2 + 1)),
                                QStringLiteral("shop/base.dat")});
            } else {
                // Other bytes each time, so that every run writes a copy and rotates.
                QVERIFY(testsupport::writeFile(QStringLiteral("shop/base.dat"),
                                               registerWith(run % 7 + 1)));
                tool = runTool({QStringLiteral("backup"), QStringLiteral("shop/base.dat"),
                                QStringLiteral("--to"), QStringLiteral("shop/copies"),
                                QStringLiteral("--keep"), QStringLiteral("1")});
            }
            written += tool.exitCode == 0;
        }
        ::kill(swapper, SIGKILL);
        ::waitpid(swapper, nullptr, 0);
        const long exchanges = swaps->load();
        ::munmap(swaps, sizeof(std::atomic<long>));
        QVERIFY2(exchanges > 300, qPrintable(QString::number(exchanges)));
        QVERIFY2(written > 0, "no backup got through");
        for (const QString &decoy : decoys)
            QCOMPARE(testsupport::readFile(decoy), QByteArray("root's own"));
        QStringList inSecret = namesIn(QStringLiteral("secret"));
        QCOMPARE(inSecret.size(), decoys.size());
    }

    // What root makes in a folder of another owner belongs to the register's owner, so that
    // the shop's own backups and restores still work there; in root's own folder, and for
    // an ordinary user, nothing is given away.
    void ownerOfWhatRootMakes_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("shopOwnsFolder"); // the register's folder is nobody's
        QTest::addColumn<bool>("asNobody"); // the command run by nobody, not root
        QTest::addColumn<QString>("made"); // the folder or copy made
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("mode");
        QTest::newRow("backup makes the copies folder, root")
            << "backup" << true << false << "shop/backups" << 65534 << 0700;
        QTest::newRow("backup's copy in the new folder, root")
            << "backup" << true << false << "shop/backups/base-" << 65534 << 0640;
        QTest::newRow("backup in root's own folder, root")
            << "backup" << false << false << "shop/backups" << 0 << 0700;
        QTest::newRow("restore keeps the register beside it, root")
            << "restore" << true << false << "shop/base-" << 65534 << 0640;
        QTest::newRow("restore into the shop's backups, root")
            << "restore-backups" << true << false << "shop/backups/base-" << 65534 << 0640;
        // Root's register copied by the shop into its own folder: its own copy.
        QTest::newRow("backup of root's register, nobody")
            << "backup-root-register" << true << true << "shop/backups/base-" << 65534 << 0644;
    }
    void ownerOfWhatRootMakes()
    {
        if (!canBecomeNobody())
            QSKIP("needs root and setpriv");
        QFETCH(QString, command);
        QFETCH(bool, shopOwnsFolder);
        QFETCH(bool, asNobody);
        QFETCH(QString, made);
        QFETCH(int, owner);
        QFETCH(int, mode);
        testsupport::WorkingFolder folder;
        QVERIFY(::chmod(".", 0755) == 0);
        QVERIFY(QDir().mkdir(QStringLiteral("shop")));
        QVERIFY(testsupport::writeFile(QStringLiteral("shop/base.dat"), registerWith(2)));
        QVERIFY(::chmod("shop/base.dat", command == u"backup-root-register" ? 0644 : 0640) == 0);
        QVERIFY(testsupport::writeFile(QStringLiteral("copy.dat"), registerWith(1)));
        QVERIFY(::chmod("copy.dat", 0644) == 0);
        if (command == u"restore-backups")
            QVERIFY(QDir().mkdir(QStringLiteral("shop/backups")));
        if (shopOwnsFolder)
            QVERIFY(giveTo(QStringLiteral("shop"), kNobody));
        if (command != u"backup-root-register")
            QVERIFY(giveTo(QStringLiteral("shop/base.dat"), kNobody));
        if (command == u"restore-backups")
            QVERIFY(giveTo(QStringLiteral("shop/backups"), kNobody));

        const bool restore = command.startsWith(u"restore");
        const QString base = folder.file(QStringLiteral("shop/base.dat"));
        const ToolRun run
            = runAs(asNobody,
                    restore ? QStringList {QStringLiteral("restore"),
                                           folder.file(QStringLiteral("copy.dat")), base}
                            : QStringList {QStringLiteral("backup"), base, QStringLiteral("--to"),
                                           folder.file(QStringLiteral("shop/backups"))});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QString path = made;
        if (made.endsWith(u"base-")) {
            const QString in = QFileInfo(made).path();
            const QStringList copies = BackupFolder(in, base).copies();
            QCOMPARE(copies.size(), 1);
            path = in + u'/' + copies.first();
        }
        QVERIFY2(ownedBy(path, uid_t(owner), mode_t(mode)), qPrintable(path));

        // The shop's own daily backup and restore go on in what root made.
        if (owner == int(kNobody) && !asNobody) {
            QVERIFY(testsupport::writeFile(QStringLiteral("shop/base.dat"), registerWith(3)));
            const ToolRun own = runAs(
                true,
                restore ? QStringList {QStringLiteral("restore"),
                                       folder.file(QStringLiteral("copy.dat")), base}
                        : QStringList {QStringLiteral("backup"), base, QStringLiteral("--to"),
                                       folder.file(QStringLiteral("shop/backups"))});
            QVERIFY2(own.exitCode == 0, own.err.constData());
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
