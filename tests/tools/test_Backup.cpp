// Backup copies: byte for byte, no new copy for unchanged bytes, rotation at --keep that
// touches no other file, and no half copy under a final name after a kill.
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"
#include "register/RegisterFile.h"
#include "register/RegisterLock.h"
#include "tools/BackupFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace toolfixtures;
using tools::BackupFolder;

namespace {

// Checks backup copies from two sides: BackupFolder called directly, with times the test picks,
// and the backup command run as a child process that stamps copies with its own clock. Each test
// works in its own WorkingFolder with mostly relative paths, which the child shares because
// runTool is given no folder. Results are judged from the folder itself: copies() gives one
// register's copies, newest first, while namesIn lists whatever is there, so a stray file shows
// too. The last tests kill the child on purpose and look at what it left.
QDateTime at(int day, int seconds = 0)
{
    // addSecs wraps at midnight without moving the date, so seconds has to stay below 86400. For
    // example at(24, 9 * 3600) is 09:00 on the 24th.
    return QDateTime(QDate(2026, 12, day), QTime(0, 0).addSecs(seconds));
}

// The bytes depend on the count alone, with tickets numbered from 1 and counter one above the
// last. Registers of different counts therefore differ, which the tests use to make store write a
// new copy, and equal counts give equal bytes, which they use to make it refuse one.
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
    // The mark keeps apart registers that share a file name: other/base.dat gives a name with the
    // same beginning but another mark. Files planted under this name count as copies of the test's
    // own register.
    return BackupFolder::copyName(when, BackupFolder::registerMark(QStringLiteral("base.dat")));
}

// The whole st_mode comes back, file type included, so callers mask it with 07777 before comparing
// permissions. A failed stat gives 0, which matches none of the modes expected here. Links are
// followed.
mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// The file position of the process's descriptor open on a file in folder, or -1.
qint64 writingPosition(qint64 pid, const QString &folder)
{
    // Each entry in this folder is a link named after a descriptor number and pointing to the open
    // file. The kernel gives the target with links resolved, so folder must be a canonical path or
    // the prefix never matches.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // System is needed besides Files: an open file that has no name in any folder looks like a
    // dangling link here, and QDir lists those only with System.
    const QFileInfoList entries = QDir(fds).entryInfoList(QDir::System | QDir::Files);
    for (const QFileInfo &entry : entries) {
        if (!entry.symLinkTarget().startsWith(folder + u'/'))
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(entry.fileName()));
        // The process runs on while it is looked at, so a descriptor listed a moment ago may
        // already be closed. That is no error, only one entry less.
        if (!info.open(QIODevice::ReadOnly))
            continue;
        // The first line reads like "pos:\t1048576\n"; cutting four characters and trimming the
        // tab and the line break leaves 1048576.
        const QByteArray first = info.readLine();
        if (first.startsWith("pos:"))
            return first.mid(4).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

// Qt Test runs every private slot as a test, except that a slot ending in _data fills the table
// for the slot of the same name without the ending, which then runs once per row. A failed QVERIFY
// or QCOMPARE returns from the slot at once, so the checks after it do not run for that row.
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
        // The expected mode is the register's with only read and write bits left: 0755 & 0666 is
        // 0644, and in the next row 04750 & 0666 is 0640, the set-user-ID bit gone as well.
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
        // Not every file system takes user attributes. Where setting one fails, the check below is
        // skipped instead of failing the test. The length 5 is "kassa" without its final zero
        // byte.
        const bool attributes = ::setxattr("base.dat", "user.shop", "kassa", 5, 0) == 0;

        const ToolRun run
            = runTool({QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies")});
        QCOMPARE(run.exitCode, 0);
        const QStringList copies
            = BackupFolder(QStringLiteral("copies"), QStringLiteral("base.dat")).copies();
        QCOMPARE(copies.size(), 1);
        // copies() passes over names that are not copies of this register, so only the full
        // listing proves that no temporary file stayed beside the copy.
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
            // ENODATA means the file was reached and has no such attribute; a wrong path would
            // also return -1, but with another error.
            QCOMPARE(errno, ENODATA);
        }

        // The same bytes again: no new copy, and it says so.
        const ToolRun again = runTool(
            {QStringLiteral("backup"), QStringLiteral("base.dat"), QStringLiteral("--to=copies")});
        QCOMPARE(again.exitCode, 0);
        // The first run relied on the default register and wrote --to as two arguments; this one
        // names base.dat and uses --to=. An unchanged listing shows that both forms lead to the
        // same register and the same folder.
        QCOMPARE(namesIn(QStringLiteral("copies")), copies);
        QCOMPARE(QString::fromUtf8(again.out),
                 QStringLiteral("База не изменилась, новая копия не нужна: «%1»\n").arg(path));
    }

    void keepsTheNewestAndNothingElse_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<int>("backups");
        // Four stores with keep 1 rotate three times. The next row writes five and keeps the last
        // three, and the last row never reaches its limit, so nothing may be removed there.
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
        // Near misses of a copy's name: an ending too many, no full date, no register mark, the
        // mark of another register. The dated ones are older than every copy made below, so they
        // would be the first to go if rotation took them for its own.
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
            // Days run from the 4th on, after the link of the 2nd and the folder of the 3rd, so
            // these two would count as the oldest copies if they counted at all. One more ticket
            // each round makes the bytes differ, otherwise store would answer Unchanged.
            const auto stored = copies.store(registerWith(i + 1), 0600, at(4 + i, i));
            QCOMPARE(stored.status, BackupFolder::Stored::Status::Written);
            // Prepending keeps the list newest first, the order copies() returns, so its first
            // keep names are the ones that must survive.
            written.prepend(QFileInfo(stored.path).fileName());
            QString error;
            // The path of the copy just made goes along so that it ranks as the newest whatever
            // its date; the tests of later-dated copies depend on that.
            copies.keepNewest(keep, stored.path, &error);
            QVERIFY(error.isEmpty());
        }
        QCOMPARE(copies.copies(), written.mid(0, keep));
        // written[0] is the last copy made. In "keep 3 of 5" written[0] holds five tickets,
        // written[1] four and written[2] three; the two older names are gone and are not read.
        for (qsizetype i = 0; i < qMin<qsizetype>(keep, written.size()); ++i)
            QCOMPARE(testsupport::readFile(written[i]), registerWith(backups - int(i)));
        for (const QString &name : others)
            QCOMPARE(testsupport::readFile(name), QByteArray("mine"));
        QVERIFY(QFileInfo(copyOfBase(at(2))).isSymLink());
        QVERIFY(QFileInfo(copyOfBase(at(3))).isDir());
        // The two extra entries are the link and the folder. For "keep 3 of 5" that makes 6 + 2 +
        // 3 = 11 names.
        QCOMPARE(namesIn(folder.path()).size(), others.size() + 2 + qMin(keep, backups));
    }

    // A clock once ahead left copies dated later than today: the copy just made is still the
    // newest, and the later-dated ones go first.
    void theNewCopyOutranksCopiesDatedLater_data()
    {
        using Dates = QList<QDateTime>;
        // The rank these rows expect is: the new copy, then copies dated before it, newest first,
        // then copies dated after it, newest first. Whatever falls beyond keep in that order is
        // removed.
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
        // The new copy takes one of the 30 places, so 29 of the later-dated copies stay, and the
        // one that goes is the earliest of them, 1 January.
        QTest::newRow("keep 30 among 30 dated later") << ahead << 30 << ahead.mid(1);
        // Of 33 copies four stay: the new one, both of December, and with the last place the
        // newest of the January ones, ahead[29], the 30th.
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
        // The text "older" never equals the register stored below, so store has to write and
        // cannot answer Unchanged.
        for (const QDateTime &when : older)
            QVERIFY(testsupport::writeFile(copyOfBase(when), "older"));
        const BackupFolder copies(folder.path(), QStringLiteral("base.dat"));
        // 09:00 on 24 December 2026 lies after both December copies and before all the January
        // ones, which is what makes the January copies "dated later".
        const auto stored = copies.store(registerWith(1), 0600, at(24, 9 * 3600));
        QCOMPARE(stored.status, BackupFolder::Stored::Status::Written);
        QString error;
        copies.keepNewest(keep, stored.path, &error);
        QVERIFY(error.isEmpty());
        QCOMPARE(testsupport::readFile(stored.path), registerWith(1));
        QStringList expected {QFileInfo(stored.path).fileName()};
        for (const QDateTime &when : kept)
            expected << copyOfBase(when);
        // namesIn returns sorted names, while expected starts with the new copy and then follows
        // the order of the row, so it has to be sorted before the two can be compared.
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
            // The command stamps its copy with the real clock, which the test cannot set. The
            // planted dates therefore lie far to either side: 2020 for copies that must count as
            // earlier, 2099 for the one that must count as later.
            return QDateTime(QDate(2020, 12, day), QTime(21, 0));
        };
        const QStringList old
            = {copyOfBase(evening(1)), copyOfBase(evening(2)), copyOfBase(evening(3))};
        const QString later = copyOfBase(QDateTime(QDate(2099, 1, 1), QTime(0, 0)));
        // One name without a mark and one with the mark of a different base.dat, a folder higher.
        // Both are older than the new copy and would be removed if only the name's beginning and
        // date were looked at.
        const QStringList foreign
            = {QStringLiteral("base-2020-11-30-210000.dat"),
               BackupFolder::copyName(evening(4),
                                      BackupFolder::registerMark(QStringLiteral("../base.dat")))};
        // Each file holds its own name, so a file that was overwritten or renamed shows up in the
        // comparisons below.
        for (const QString &name : old + foreign + QStringList {later})
            QVERIFY(testsupport::writeFile(QStringLiteral("copies/") + name, name.toUtf8()));
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerWith(2)));
        const ToolRun run
            = runTool({QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies"),
                       QStringLiteral("--keep"), QStringLiteral("2")});
        QCOMPARE(run.exitCode, 0);
        const QStringList copies
            = BackupFolder(QStringLiteral("copies"), QStringLiteral("base.dat")).copies();
        // After the run this register has five copies: three old ones, the later-dated one and the
        // new one. With --keep 2 the new copy and the newest of the old ones, old[2], stay.
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies[1], old[2]);
        QCOMPARE(testsupport::readFile(QStringLiteral("copies/") + copies[0]), registerWith(2));
        // Removals are reported in rank order, after the line for the new copy: the copy of the
        // 2nd, that of the 1st, and last the one dated 2099, which ranks lowest.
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
                // Both shops store the same bytes at the same time, so the names differ in the
                // mark alone. Written for the second shop shows that neither the name nor the
                // "unchanged" check mixes it up with the first shop's copy.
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
        // Six copies were written, three per shop, and each shop's first was removed in round
        // three: two times two stay.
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
        // The contents go 1, 2, 1, 1. The third store matches the first copy, but the newest then
        // is the second, so it is written; the fourth matches the newest and is not. That makes
        // three copies, and the newest always shows the register as it last was.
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
        // Only the last folder of the path may be created by the command. Here its parent is
        // missing too, so nothing is made.
        QTest::newRow("missing folder and parent")
            << QStringList {QStringLiteral("--to"), QStringLiteral("nowhere/copies")}
            << QStringLiteral("Нет папки копий «nowhere/copies»: нет такого файла или папки");
        // The link "gone" is planted by the test function below and points to a name that does not
        // exist; the command must not create the target through it.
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
        // Qt's own number parsing accepts "+5" as 5, so this row holds the command to plain
        // digits.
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
        // Only the beginning is compared, so the command may add more after the message, such as a
        // hint on usage. The listing below then proves that neither a "nowhere" nor a
        // "nothing-here" was created on the way.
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
        // The test process plays the open program. The lock lives as long as this variable, so it
        // is still held while the child runs, and the child has to manage without it.
        tickets::RegisterLock program;
        QVERIFY(program.held());
        if (programSaved) {
            // A real save, made the way the program does it: the file is told of the lock, opened,
            // and only then saved. It runs while the lock is held.
            tickets::RegisterFile file;
            file.requireLock(program);
            tickets::TicketTable table;
            tickets::ProgramVariables vars;
            QCOMPARE(file.open(table, vars), tickets::RegisterFile::OpenResult::Opened);
            QVERIFY(file.save(table, vars));
        }
        // Read after the save, which may have written the register anew, so the copy is compared
        // with what the command really finds.
        const QByteArray bytes = testsupport::readFile(QStringLiteral("base.dat"));
        const ToolRun run = runTool(command);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errText()));
        if (command.first() == u"backup") {
            const QStringList copies
                = BackupFolder(QStringLiteral("copies"), QStringLiteral("base.dat")).copies();
            QCOMPARE(copies.size(), 1);
            QCOMPARE(testsupport::readFile(QStringLiteral("copies/") + copies.first()), bytes);
        }
        // Here it is enough that the export got through and wrote something; its exact bytes are
        // checked in CsvExportTest.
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
        // Half of three records is longer than the single record in the file, so the half-written
        // register below equals neither before nor after. A copy taken without waiting cannot pass
        // for either.
        const QByteArray before = registerWith(1);
        const QByteArray after = registerWith(3);
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), before));
        // O_CLOEXEC keeps the descriptor out of the child. If the child inherited it, closing it
        // here might not end the lock, and the command could be waiting for itself.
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
            // Still running after half a second means that the command is waiting. The rest is
            // written before close, since closing the descriptor releases the lock, and the copy
            // may start at that moment.
            QVERIFY(!backup.waitForFinished(saveEndsAfter));
            QCOMPARE(::pwrite(saving, after.constData(), size_t(after.size()), 0),
                     ssize_t(after.size()));
            ::close(saving);
        }
        // In the row "save never ends" the lock is still held here and is released only
        // afterwards, so the command has to give up on its own within these 30 seconds.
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

    // Killed while it writes the copy (it is stopped there, its position looked at, and only
    // then killed), the program leaves no file under a copy's name, nor any other file.
    void killedMidCopyLeavesNoCopy()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        // Resolved and absolute, because writingPosition compares it with the targets the kernel
        // reports. The command gets the same path.
        const QString copiesPath = QDir(QStringLiteral("copies")).canonicalPath();
        // Large, so that the copy takes long enough to be caught, but no larger than a
        // register can be.
        QByteArray bytes(qsizetype(48) << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));

        bool killedMidCopy = false;
        // Whether a look falls into the copying is a matter of chance, hence up to 40 fresh runs.
        // The first one that is caught ends the loop.
        for (int attempt = 0; attempt < 40 && !killedMidCopy; ++attempt) {
            QProcess backup;
            backup.start(QStringLiteral(TOLVIK_REGISTER),
                         {QStringLiteral("backup"), QStringLiteral("--to"), copiesPath});
            QVERIFY(backup.waitForStarted());
            const qint64 pid = backup.processId();
            qint64 position = -1;
            while (backup.state() == QProcess::Running) {
                // -1 means no file is open in the folder yet, 0 that nothing has been written to
                // it. There is no pause between looks, since the time to be caught is short.
                if (writingPosition(pid, copiesPath) <= 0)
                    continue;
                ::kill(pid_t(pid), SIGSTOP);
                // The first position is out of date as soon as it is read. It is read again after
                // the stop, so that the decision rests on a process that no longer moves on.
                position = writingPosition(pid, copiesPath);
                // The register has 48 << 20 = 50331648 bytes. A position above 0 and below that
                // means part of the copy is written and part is not; at the full size the kill
                // would prove nothing.
                if (position > 0 && position < bytes.size()) {
                    ::kill(pid_t(pid), SIGKILL);
                    killedMidCopy = true;
                } else {
                    ::kill(pid_t(pid), SIGCONT);
                }
                break;
            }
            // Reached with the child either killed, which works on a stopped process too, or told
            // to continue. Left stopped, it would never end and this wait would fail.
            QVERIFY(backup.waitForFinished());
            // Copies left from a finished run have to go: with the same bytes already there the
            // next run would find nothing changed, and there would be no writing to catch.
            if (!killedMidCopy) {
                // Not caught in the copy: it finished; start again from nothing.
                for (const QString &name : namesIn(copiesPath))
                    QVERIFY(QFile::remove(copiesPath + u'/' + name));
                continue;
            }
            QCOMPARE(backup.exitStatus(), QProcess::CrashExit);
            // Hidden names are listed as well, so a temporary file left half written would be
            // found here.
            QCOMPARE(namesIn(copiesPath), QStringList());
        }
        // Without this the test would pass even if no run had ever been caught in the middle.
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
        // One undisturbed run, timed, so that the kills below can be spread over the length of a
        // run on this machine.
        QCOMPARE(
            runTool({QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies")})
                .exitCode,
            0);
        // Nanoseconds / 1000 gives microseconds, the unit of usleep, and at least 2000 so that the
        // range is never too narrow. If a run takes 80 ms, the delays below go from 0 to 119999
        // microseconds, so some kills come after the run is over.
        const qint64 oneRun = qMax<qint64>(timer.nsecsElapsed() / 1000, 2000);
        // A fixed seed gives the same series of random numbers each time; only their scale follows
        // the measured run.
        QRandomGenerator random(20261224);
        for (int kill = 0; kill < 20; ++kill) {
            bytes[kill] = 'k'; // other bytes, so that every run writes a copy
            QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
            QProcess backup;
            // Twenty-one runs make at most 21 copies, so --keep 100 never removes one, and every
            // copy made so far is checked again after each kill.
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
                // The size is enough to tell a part from a whole: the bytes change between runs
                // but their number, 16777216, does not, so it holds for older copies too.
                QCOMPARE(QFileInfo(QStringLiteral("copies/") + name).size(), bytes.size());
            }
            // Copies are made a second apart at most once.
            QThread::msleep(kill % 4 == 0 ? 1000 : 0);
        }
    }
};

TOLVIK_TEST_CLASS(BackupTest)
#include "test_Backup.moc"
