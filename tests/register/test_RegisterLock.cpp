// The register's lock: one holder per register file, whatever name reaches it, released with
// its holder; never a link followed to make its lock file; saves refused without it; and the
// lock of the register's bytes that keeps a copy from reading a save in place halfway.
#include "AsOrdinaryUser.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterFile.h"
#include "register/RegisterLock.h"
#include "register/TicketRecord.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <csignal>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using tickets::RegisterLock;
using State = tickets::RegisterLock::State;

namespace {

// shop/base.dat and data/reg.dat are registers, or will be; every other name reaches one of
// them through links, to its folder or to the file itself, and hard/base.dat is a second
// name of shop/base.dat once that exists.
void makeNames(bool registersExist)
{
    QDir here;
    for (const char *folder : {"shop", "data", "other", "a", "b", "plain", "hard"})
        QVERIFY(here.mkdir(QString::fromLatin1(folder)));
    QVERIFY(QFile::link(QStringLiteral("shop"), QStringLiteral("link")));
    QVERIFY(QFile::link(QStringLiteral("../shop/base.dat"), QStringLiteral("other/base.dat")));
    QVERIFY(QFile::link(QStringLiteral("../data/reg.dat"), QStringLiteral("a/base.dat")));
    QVERIFY(QFile::link(QStringLiteral("../data/reg.dat"), QStringLiteral("b/base.dat")));
    QVERIFY(QFile::link(QStringLiteral("../a/base.dat"), QStringLiteral("other/chain.dat")));
    if (registersExist) {
        QVERIFY(testsupport::writeFile(QStringLiteral("shop/base.dat"), "shop"));
        QVERIFY(testsupport::writeFile(QStringLiteral("data/reg.dat"), "data"));
        QCOMPARE(::link("shop/base.dat", "hard/base.dat"), 0);
    }
}

// Asks for a lock of the range on another open file description, as another process would;
// 0 or the error.
int rangeLock(int file, int type, qint64 start, qint64 length)
{
    struct flock lock = {};
    lock.l_type = short(type);
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(start);
    lock.l_len = off_t(length);
    return ::fcntl(file, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// Uses lstat, so for a link it reports the link itself and not its target. The mask 07777 keeps
// the permission, set-id and sticky bits; -1 means that the call failed, for example because
// nothing has that name.
int modeOf(const char *path)
{
    struct stat info = {};
    return ::lstat(path, &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The mask belongs to the whole process, so the destructor puts the previous one back even when a
// failed check returns early from the test.
class Umask
{
public:
    explicit Umask(mode_t mask)
        : m_previous(::umask(mask))
    {
    }
    ~Umask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

// The smallest register that can be saved: one row with nothing but a ticket number, and a count
// and next number that agree with it.
void putOneTicket(tickets::TicketTable &table, tickets::ProgramVariables &vars)
{
    table.setCell(tickets::colTicketNo, 1, QStringLiteral("7"));
    vars.RecordCount = 1;
    vars.NextTicketNo = 8;
}

} // namespace

class RegisterLockTest : public QObject
{
    Q_OBJECT

private slots:
    void oneHolderPerRegister_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("lockFile"); // where the first lock's file is made
        QTest::addColumn<bool>("registersExist");
        const auto rows = [](bool exist) {
            const char *when = exist ? "register there" : "no register yet";
            const auto row = [&](const char *name, const char *first, const char *second,
                                 bool refused, const char *lockFile) {
                QTest::addRow("%s, %s", name, when)
                    << QByteArray(first) << QByteArray(second) << refused
                    << QString::fromLatin1(lockFile) << exist;
            };
            row("same name", "shop/base.dat", "shop/base.dat", true, "shop/.base.dat.lock");
            row("another path", "shop/base.dat", "plain/../shop/base.dat", true,
                "shop/.base.dat.lock");
            row("link to its folder", "shop/base.dat", "link/base.dat", true,
                "shop/.base.dat.lock");
            row("link to the file", "shop/base.dat", "other/base.dat", true, "shop/.base.dat.lock");
            row("link first", "other/base.dat", "shop/base.dat", true, "shop/.base.dat.lock");
            row("two links to one file", "a/base.dat", "b/base.dat", true, "data/.reg.dat.lock");
            row("chain of links", "other/chain.dat", "data/reg.dat", true, "data/.reg.dat.lock");
            if (exist) {
                row("hard links in two folders", "shop/base.dat", "hard/base.dat", true,
                    "shop/.base.dat.lock");
                row("hard links, the other first", "hard/base.dat", "shop/base.dat", true,
                    "hard/.base.dat.lock");
            }
            row("another register in the folder", "shop/base.dat", "shop/other.dat", false,
                "shop/.base.dat.lock");
            row("another folder", "shop/base.dat", "plain/base.dat", false, "shop/.base.dat.lock");
        };
        rows(true);
        rows(false);
    }
    void oneHolderPerRegister()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, refused);
        QFETCH(QString, lockFile);
        QFETCH(bool, registersExist);
        const bool exist = registersExist;
        testsupport::WorkingFolder folder;
        makeNames(exist);

        const RegisterLock holder(first);
        QCOMPARE(holder.state(), State::Held);
        QVERIFY(QFileInfo(lockFile).isFile());
        const RegisterLock other(second);
        QCOMPARE(other.state(), refused ? State::HeldElsewhere : State::Held);
        // Nothing else is made, and the registers are as they were.
        for (const char *linksOnly : {"other", "a", "b"})
            QVERIFY(
                !QFile::exists(QString::fromLatin1(linksOnly) + QStringLiteral("/.base.dat.lock")));
        QCOMPARE(QFile::exists(QStringLiteral("shop/base.dat")), exist);
        if (exist)
            QCOMPARE(testsupport::readFile(QStringLiteral("data/reg.dat")), QByteArray("data"));
    }

    void releasedWithItsHolder()
    {
        // The inner block ends the first lock's life before the second is tried.
        testsupport::WorkingFolder folder;
        {
            RegisterLock first;
            QVERIFY(first.held());
        }
        RegisterLock again;
        QVERIFY(again.held());
    }

    // Another process holds the lock file's byte as a running program does; the kernel drops
    // it when that process is killed, so nothing stale is left to recognise.
    void lockOfAKilledProcessIsGone()
    {
        testsupport::WorkingFolder folder;
        // The child reports through this pipe once it has tried for the lock, so the parent does
        // not test before the lock is in place.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // Only calls that are safe after fork in a process with threads.
            const int file = ::open(".base.dat.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            // Zeroing the structure sets l_start to 0 and also l_pid, which must be 0 for an
            // open-file-description lock. With l_len at 1 the first byte is locked.
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_len = 1;
            const char result = file >= 0 && ::fcntl(file, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
            if (::write(ready[1], &result, 1) != 1)
                ::_exit(1);
            // The child must stay alive, because the lock would vanish with its exit.
            for (;;)
                ::pause();
        }
        QVERIFY(child > 0);
        ::close(ready[1]);
        char result = 0;
        // The parent has closed its own writing end, so if the child dies before it reports, read
        // returns 0 and the test fails instead of hanging.
        QCOMPARE(::read(ready[0], &result, 1), ssize_t(1));
        ::close(ready[0]);
        // Tried while the child lives, but checked only after the child has been killed and
        // collected, so that a failed check leaves no process behind.
        const RegisterLock whileHeld;
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting is more than tidying up: the kernel has closed the child's files by the time it
        // is collected, so the new lock below cannot come too early.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QCOMPARE(result, 'y');
        QCOMPARE(whileHeld.state(), State::HeldElsewhere);
        QCOMPARE(RegisterLock().state(), State::Held);
    }

    void missingFolderHoldsNothing()
    {
        testsupport::WorkingFolder folder;
        const RegisterLock lock(QByteArrayLiteral("no-such-folder/base.dat"));
        QCOMPARE(lock.state(), State::Unavailable);
        // The cause is kept as an errno value, and Unavailable stays distinct from HeldElsewhere:
        // nobody else holds the lock, it just cannot be had.
        QCOMPARE(lock.error(), ENOENT);
        QVERIFY(lock.failure().contains(u"no-such-folder/base.dat"));
    }

    // Whatever stands under the lock file's name is never followed, opened to wait on nor
    // written: the folder is locked exclusively instead, and a second lock still meets the
    // first.
    void somethingElseUnderTheLockFileName_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("link to a file") << "file link";
        QTest::newRow("dangling link") << "dangling link";
        QTest::newRow("folder") << "folder";
        QTest::newRow("FIFO") << "fifo";
    }
    void somethingElseUnderTheLockFileName()
    {
        QFETCH(QString, what);
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), "register"));
        if (what == u"file link") {
            QVERIFY(testsupport::writeFile(QStringLiteral("victim"), "someone's"));
            QVERIFY(::chmod("victim", 0644) == 0);
        }
        if (what == u"folder")
            QVERIFY(QDir().mkdir(QStringLiteral(".base.dat.lock")));
        else if (what == u"fifo")
            QCOMPARE(::mkfifo(".base.dat.lock", 0666), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("victim"), QStringLiteral(".base.dat.lock")));

        const RegisterLock first;
        QCOMPARE(first.state(), State::Held);
        QCOMPARE(RegisterLock().state(), State::HeldElsewhere);
        const int folderDescriptor = ::open(".", O_RDONLY | O_DIRECTORY);
        QVERIFY(folderDescriptor >= 0);
        // Not even shared: the holder has the folder alone, as it has when no lock file can
        // be had, not beside a lock file.
        QCOMPARE(::flock(folderDescriptor, LOCK_SH | LOCK_NB), -1);
        QCOMPARE(errno, EWOULDBLOCK);
        QCOMPARE(::flock(folderDescriptor, LOCK_EX | LOCK_NB), -1);
        ::close(folderDescriptor);
        struct stat info = {};
        QCOMPARE(::lstat(".base.dat.lock", &info), 0);
        if (what == u"fifo") {
            QVERIFY(S_ISFIFO(info.st_mode));
            // Nobody holds the FIFO open: a writer that does not wait finds no reader.
            QCOMPARE(::open(".base.dat.lock", O_WRONLY | O_NONBLOCK), -1);
            QCOMPARE(errno, ENXIO);
        }
        if (what == u"file link") {
            QCOMPARE(testsupport::readFile(QStringLiteral("victim")), QByteArray("someone's"));
            QCOMPARE(modeOf("victim"), 0644);
        } else {
            QVERIFY(!QFile::exists(QStringLiteral("victim")));
        }
    }

    void lockFileModeFollowsTheRegister_data()
    {
        QTest::addColumn<int>("registerMode"); // -1: no register yet
        QTest::addColumn<int>("lockMode");
        // A new file's usual 0666 under umask 022: 0666 without 022 is 0644.
        QTest::newRow("no register") << -1 << 0644;
        QTest::newRow("0600") << 0600 << 0600;
        QTest::newRow("0640") << 0640 << 0640;
        // The umask still applies: 0664 without 022 is 0644.
        QTest::newRow("0664 under umask 022") << 0664 << 0644;
        // The owner's write bit is added, 0444 | 0200 = 0644, since a lock for writing needs the
        // file open for writing.
        QTest::newRow("read-only 0444") << 0444 << 0644;
        // Set-id and execute bits are not passed on: of 04755 only the read and write bits remain,
        // 0644.
        QTest::newRow("set-id 04755") << 04755 << 0644;
    }
    void lockFileModeFollowsTheRegister()
    {
        QFETCH(int, registerMode);
        QFETCH(int, lockMode);
        testsupport::WorkingFolder folder;
        // Set before any file is made, so the expected modes do not depend on the shell that
        // started the test.
        const Umask mask(022);
        if (registerMode >= 0) {
            QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), "register"));
            QVERIFY(::chmod("base.dat", mode_t(registerMode)) == 0);
        }
        const RegisterLock lock;
        QVERIFY(lock.held());
        QCOMPARE(modeOf(".base.dat.lock"), lockMode);
        if (registerMode >= 0)
            QCOMPARE(modeOf("base.dat"), registerMode);
    }

    // Root running a command in someone's folder leaves them a lock file they can open; a
    // lock file that is there already is only opened, and keeps its owner, its group and its
    // mode.
    void lockFileMadeByRootBelongsToTheRegistersOwner_data()
    {
        QTest::addColumn<int>("existingOwner"); // -1: no lock file yet
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("mode");
        QTest::newRow("made by root") << -1 << 65534 << 0644;
        QTest::newRow("another user's") << 65533 << 65533 << 0640;
        QTest::newRow("root's") << 0 << 0 << 0600;
    }
    void lockFileMadeByRootBelongsToTheRegistersOwner()
    {
        QFETCH(int, existingOwner);
        QFETCH(int, owner);
        QFETCH(int, mode);
        if (::geteuid() != 0)
            QSKIP("needs root");
        testsupport::WorkingFolder folder;
        const Umask mask(022);
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), "register"));
        QCOMPARE(::chown("base.dat", 65534, 65534), 0);
        if (existingOwner >= 0) {
            QVERIFY(testsupport::writeFile(QStringLiteral(".base.dat.lock"), ""));
            QCOMPARE(::chown(".base.dat.lock", uid_t(existingOwner), gid_t(existingOwner)), 0);
            QCOMPARE(::chmod(".base.dat.lock", mode_t(mode)), 0);
        }
        {
            const RegisterLock lock;
            QVERIFY(lock.held());
            QCOMPARE(RegisterLock().state(), State::HeldElsewhere);
        }
        struct stat info = {};
        QCOMPARE(::lstat(".base.dat.lock", &info), 0);
        QCOMPARE(info.st_uid, uid_t(owner));
        QCOMPARE(info.st_gid, gid_t(owner));
        QCOMPARE(int(info.st_mode & 07777), mode);
    }

    // Root follows no link of someone else's to make a lock file where it points; no lock can
    // be had, so the program would save nothing there either.
    void noLockThroughAnotherUsersLink()
    {
        if (::geteuid() != 0)
            QSKIP("needs root");
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("system")));
        QVERIFY(testsupport::writeFile(QStringLiteral("system/real.dat"), "root's"));
        QVERIFY(QFile::link(QStringLiteral("system/real.dat"), QStringLiteral("base.dat")));
        // lchown changes the owner of the link itself; chown would follow it and give away the
        // target.
        QCOMPARE(::lchown("base.dat", 65534, 65534), 0);
        const RegisterLock lock;
        QCOMPARE(lock.state(), State::Unavailable);
        QVERIFY2(lock.failure().contains(u"base.dat"), qPrintable(lock.failure()));
        // Hidden files are listed as well, because a lock file's name starts with a dot.
        QCOMPARE(QDir(QStringLiteral("system"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList {QStringLiteral("real.dat")});
        QVERIFY(!QFile::exists(QStringLiteral(".base.dat.lock")));
    }

    // Of base.dat, the holder locks one byte past any register: its contents stay free for the
    // locks of copies and saves in place, flock(2) for anyone, and the file may be renamed; a
    // register replaced under the holder still meets it through the lock file.
    void registerFileLockIsOneBytePastItsContents()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), "register"));
        const RegisterLock lock;
        QVERIFY(lock.held());
        const int descriptor = ::open("base.dat", O_RDWR);
        QVERIFY(descriptor >= 0);
        QCOMPARE(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
        QCOMPARE(rangeLock(descriptor, F_WRLCK, 0, tickets::kRegisterFileLockByte), 0);
        QCOMPARE(rangeLock(descriptor, F_RDLCK, tickets::kRegisterFileLockByte, 1), EAGAIN);
        ::close(descriptor);
        QVERIFY(QFile::rename(QStringLiteral("base.dat"), QStringLiteral("moved.dat")));
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), "another"));
        QCOMPARE(RegisterLock().state(), State::HeldElsewhere);
    }

    // Another process's lock of the register file's byte, as a program holds it that reached
    // the file by a name of its own (a hard link, a bind mount): this lock meets it, whatever
    // lock file and folder each has; a shared one too, as a program that may only read holds.
    void heldRegisterFileIsHeldElsewhere_data()
    {
        QTest::addColumn<int>("otherLock");
        QTest::addColumn<bool>("held");
        QTest::newRow("exclusive") << int(F_WRLCK) << false;
        QTest::newRow("shared") << int(F_RDLCK) << false;
        QTest::newRow("none") << int(F_UNLCK) << true;
    }
    void heldRegisterFileIsHeldElsewhere()
    {
        QFETCH(int, otherLock);
        QFETCH(bool, held);
        const State state = held ? State::Held : State::HeldElsewhere;
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("elsewhere")));
        QVERIFY(testsupport::writeFile(QStringLiteral("elsewhere/base.dat"), "register"));
        const int other = ::open("elsewhere/base.dat", O_RDWR | O_CLOEXEC);
        QVERIFY(other >= 0);
        if (otherLock != F_UNLCK)
            QCOMPARE(rangeLock(other, otherLock, tickets::kRegisterFileLockByte, 1), 0);
        QCOMPARE(::link("elsewhere/base.dat", "base.dat"), 0);
        {
            const RegisterLock lock;
            QCOMPARE(lock.state(), state);
            // Refused, it holds nothing: not even the lock file it made.
            const int lockFile = ::open(".base.dat.lock", O_RDWR | O_CLOEXEC);
            QVERIFY(lockFile >= 0);
            QCOMPARE(rangeLock(lockFile, F_WRLCK, 0, 1), state == State::Held ? EAGAIN : 0);
            ::close(lockFile);
        }
        ::close(other);
    }

    // A holder that may only read the register takes its byte shared: another reader goes on,
    // a writer does not. Run as nobody, since root may write any file.
    void readOnlyRegisterIsLockedShared()
    {
        if (::geteuid() == 0) {
            VERIFY_AS_NOBODY(QStringLiteral("readOnlyRegisterIsLockedShared"));
            return;
        }
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), "register"));
        QCOMPARE(::chmod("base.dat", 0444), 0);
        RegisterLock lock;
        QVERIFY(lock.held());
        const int reader = ::open("base.dat", O_RDONLY | O_CLOEXEC);
        QVERIFY(reader >= 0);
        QCOMPARE(rangeLock(reader, F_RDLCK, tickets::kRegisterFileLockByte, 1), 0);
        ::close(reader);
        QCOMPARE(::chmod("base.dat", 0644), 0);
        const int writer = ::open("base.dat", O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0);
        QCOMPARE(rangeLock(writer, F_WRLCK, tickets::kRegisterFileLockByte, 1), EAGAIN);
        // Once the file may be written, a save takes the byte exclusively, unless another
        // holder has it shared meanwhile.
        QCOMPARE(rangeLock(writer, F_RDLCK, tickets::kRegisterFileLockByte, 1), 0);
        tickets::RegisterFile file;
        file.requireLock(lock);
        tickets::TicketTable table;
        tickets::ProgramVariables vars;
        QCOMPARE(file.open(table, vars), tickets::RegisterFile::OpenResult::Opened);
        putOneTicket(table, vars);
        QVERIFY(!file.save(table, vars));
        QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), QByteArray("register"));
        ::close(writer);
        QVERIFY(file.save(table, vars));
        QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")).size(), tickets::kRecordSize);
    }

    // A save that renames a new file over the register locks the new file first and lets the
    // old one go; the first save, which makes the register, too.
    void saveMovesTheLockToTheNewFile_data()
    {
        QTest::addColumn<bool>("registerExists");
        QTest::newRow("register there") << true;
        QTest::newRow("no register yet") << false;
    }
    void saveMovesTheLockToTheNewFile()
    {
        QFETCH(bool, registerExists);
        testsupport::WorkingFolder folder;
        if (registerExists)
            QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), "old"));
        const int old = registerExists ? ::open("base.dat", O_RDWR | O_CLOEXEC) : -1;
        RegisterLock lock;
        QVERIFY(lock.held());
        tickets::RegisterFile file;
        file.requireLock(lock);
        tickets::TicketTable table;
        tickets::ProgramVariables vars;
        putOneTicket(table, vars);
        QVERIFY(file.save(table, vars));
        const int now = ::open("base.dat", O_RDWR | O_CLOEXEC);
        QVERIFY(now >= 0);
        QCOMPARE(rangeLock(now, F_RDLCK, tickets::kRegisterFileLockByte, 1), EAGAIN);
        ::close(now);
        if (registerExists) {
            QCOMPARE(rangeLock(old, F_WRLCK, tickets::kRegisterFileLockByte, 1), 0);
            ::close(old);
        }
        QVERIFY(file.save(table, vars));
    }

    // The file the name leads to is locked at every moment of a run of saves: another
    // process that opens it and gets its byte finds that the name has moved on.
    void registerNeverUnlockedDuringSaves()
    {
        testsupport::WorkingFolder folder;
        RegisterLock lock;
        QVERIFY(lock.held());
        tickets::RegisterFile file;
        file.requireLock(lock);
        tickets::TicketTable table;
        tickets::ProgramVariables vars;
        putOneTicket(table, vars);
        QVERIFY(file.save(table, vars));

        std::atomic<bool> saving {true};
        std::atomic<int> unlockedRegisters {0};
        std::atomic<int> probes {0};
        std::thread prober([&] {
            while (saving) {
                const int probe = ::open("base.dat", O_RDWR | O_CLOEXEC);
                if (probe < 0)
                    continue;
                struct stat opened = {};
                struct stat named = {};
                if (rangeLock(probe, F_WRLCK, tickets::kRegisterFileLockByte, 1) == 0
                    && ::fstat(probe, &opened) == 0 && ::stat("base.dat", &named) == 0
                    && opened.st_ino == named.st_ino)
                    ++unlockedRegisters;
                ::close(probe);
                ++probes;
            }
        });
        int saved = 0;
        for (int round = 0; round < 300; ++round)
            saved += file.save(table, vars) ? 1 : 0;
        saving = false;
        prober.join();
        QVERIFY(probes > 0);
        QCOMPARE(unlockedRegisters.load(), 0);
        QCOMPARE(saved, 300);
    }

    // Someone moves another file over the register while the program runs. A second program
    // still meets the first through the lock file; the first one's next save writes the new
    // file unless another program holds that one by a name of its own, and then it is refused.
    void registerReplacedWhileHeld_data()
    {
        QTest::addColumn<bool>("newFileHeld");
        QTest::newRow("a file nobody holds") << false;
        QTest::newRow("a file another program holds") << true;
    }
    void registerReplacedWhileHeld()
    {
        QFETCH(bool, newFileHeld);
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("data")));
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), "old"));
        QVERIFY(testsupport::writeFile(QStringLiteral("data/reg.dat"), "data"));
        RegisterLock program;
        QVERIFY(program.held());
        std::optional<RegisterLock> other;
        if (newFileHeld) {
            other.emplace(QByteArrayLiteral("data/reg.dat"));
            QVERIFY(other->held());
        }
        // mv of a second name of data/reg.dat over base.dat.
        QCOMPARE(::link("data/reg.dat", "moved-in.dat"), 0);
        QCOMPARE(::rename("moved-in.dat", "base.dat"), 0);
        QCOMPARE(RegisterLock().state(), State::HeldElsewhere);

        tickets::RegisterFile file;
        file.requireLock(program);
        tickets::TicketTable table;
        tickets::ProgramVariables vars;
        putOneTicket(table, vars);
        QCOMPARE(file.save(table, vars), !newFileHeld);
        QCOMPARE(testsupport::readFile(QStringLiteral("data/reg.dat")).size(),
                 newFileHeld ? 4 : tickets::kRecordSize);
        QCOMPARE(RegisterLock().state(), State::HeldElsewhere);
        other.reset();
        // Let go by the other program, the file can be saved.
        QVERIFY(file.save(table, vars));
    }

    // base.dat bind-mounted from another folder, in a mount namespace of this test's own: the
    // holders of the two names meet on the file, and a save, which cannot rename a new file
    // over a mount point, writes it in place.
    void bindMountedRegister()
    {
        if (qEnvironmentVariableIsEmpty("TOLVIK_TEST_OWN_MOUNTS")) {
            if (::geteuid() != 0)
                QSKIP("needs root");
            const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
            if (unshare.isEmpty())
                QSKIP("unshare is not installed");
            QProcess inner;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TOLVIK_TEST_OWN_MOUNTS"), QStringLiteral("1"));
            inner.setProcessEnvironment(environment);
            inner.setProcessChannelMode(QProcess::MergedChannels);
            inner.start(unshare,
                        {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                         QStringLiteral("private"), QCoreApplication::applicationFilePath(),
                         QStringLiteral("bindMountedRegister")});
            QVERIFY(inner.waitForFinished(30000));
            const QByteArray output = inner.readAll();
            if (inner.exitCode() != 0 && output.contains("unshare failed"))
                QSKIP(qPrintable(QStringLiteral("no mount namespace here: ") + output));
            QVERIFY2(inner.exitStatus() == QProcess::NormalExit && inner.exitCode() == 0,
                     output.constData());
            QVERIFY2(output.contains("PASS   : RegisterLockTest::bindMountedRegister()"),
                     output.constData());
            return;
        }
        testsupport::WorkingFolder folder;
        for (const char *name : {"real", "shop"})
            QVERIFY(QDir().mkdir(QString::fromLatin1(name)));
        QVERIFY(testsupport::writeFile(QStringLiteral("real/base.dat"), "old"));
        QVERIFY(testsupport::writeFile(QStringLiteral("shop/base.dat"), ""));
        const QByteArray target = QFile::encodeName(QDir::current().filePath("shop/base.dat"));
        QVERIFY2(::mount("real/base.dat", target.constData(), nullptr, MS_BIND, nullptr) == 0,
                 qPrintable(qt_error_string(errno)));
        struct Unmount
        {
            QByteArray path;
            ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
        } unmount {target};
        struct stat before = {};
        QCOMPARE(::stat("real/base.dat", &before), 0);

        {
            const RegisterLock elsewhere(QByteArrayLiteral("real/base.dat"));
            QVERIFY(elsewhere.held());
            QCOMPARE(RegisterLock(QByteArrayLiteral("shop/base.dat")).state(),
                     State::HeldElsewhere);
        }
        RegisterLock lock(QByteArrayLiteral("shop/base.dat"));
        QVERIFY(lock.held());
        QCOMPARE(RegisterLock(QByteArrayLiteral("real/base.dat")).state(), State::HeldElsewhere);
        tickets::RegisterFile file(QStringLiteral("shop/base.dat"));
        file.requireLock(lock);
        tickets::TicketTable table;
        tickets::ProgramVariables vars;
        putOneTicket(table, vars);
        QVERIFY(file.save(table, vars));
        struct stat after = {};
        QCOMPARE(::stat("real/base.dat", &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_size, off_t(tickets::kRecordSize));
        QCOMPARE(QDir(QStringLiteral("shop"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList {QStringLiteral(".base.dat.lock"), QStringLiteral("base.dat")}));
        QCOMPARE(RegisterLock(QByteArrayLiteral("real/base.dat")).state(), State::HeldElsewhere);
    }

    // Whatever each could get of the lock file and the folder, two holders meet: one that has
    // the folder alone (its lock file's name taken by something else), and one that finds the
    // lock file made or put right since.
    void lockFileMadeLater_data()
    {
        QTest::addColumn<QString>("obstacle"); // what stands under the lock file's name
        QTest::addColumn<bool>("obstacleFirst"); // for the first holder, else the second
        QTest::addColumn<bool>("registerExists");
        for (const bool exists : {true, false}) {
            const char *when = exists ? "register there" : "no register yet";
            QTest::addRow("folder, removed, %s", when) << "folder" << true << exists;
            QTest::addRow("pipe, removed, %s", when) << "pipe" << true << exists;
            QTest::addRow("lock file replaced by a folder, %s", when)
                << "folder" << false << exists;
        }
    }
    void lockFileMadeLater()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, obstacleFirst);
        QFETCH(bool, registerExists);
        testsupport::WorkingFolder folder;
        if (registerExists)
            QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), "register"));
        const auto block = [&obstacle] {
            return obstacle == u"folder" ? QDir().mkdir(QStringLiteral(".base.dat.lock"))
                                         : ::mkfifo(".base.dat.lock", 0644) == 0;
        };
        const auto unblock = [] {
            return QDir().rmdir(QStringLiteral(".base.dat.lock"))
                || QFile::remove(QStringLiteral(".base.dat.lock"));
        };
        if (obstacleFirst)
            QVERIFY(block());
        const RegisterLock first;
        QCOMPARE(first.state(), State::Held);
        QVERIFY(unblock());
        if (!obstacleFirst)
            QVERIFY(block());
        const RegisterLock second;
        QCOMPARE(second.state(), State::HeldElsewhere);
        QCOMPARE(QFileInfo(QStringLiteral(".base.dat.lock")).isFile(), obstacleFirst);
    }

    // In a folder that its user may not write, no lock file can be made: the folder is locked,
    // and the lock file that the same user makes once the folder is writable meets it.
    void folderThatTakesNoLockFile()
    {
        if (::geteuid() == 0) {
            VERIFY_AS_NOBODY(QStringLiteral("folderThatTakesNoLockFile"));
            return;
        }
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("shop")));
        QVERIFY(testsupport::writeFile(QStringLiteral("shop/base.dat"), "register"));
        QCOMPARE(::chmod("shop", 0555), 0);
        const RegisterLock first(QByteArrayLiteral("shop/base.dat"));
        QCOMPARE(first.state(), State::Held);
        QCOMPARE(RegisterLock(QByteArrayLiteral("shop/other.dat")).state(), State::HeldElsewhere);
        QCOMPARE(::chmod("shop", 0755), 0);
        const RegisterLock second(QByteArrayLiteral("shop/base.dat"));
        QCOMPARE(second.state(), State::HeldElsewhere);
        QVERIFY(QFileInfo(QStringLiteral("shop/.base.dat.lock")).isFile());
        // Another register of the folder has its own lock file, and meets the first holder's
        // folder lock no more than any holder with a lock file does.
        QCOMPARE(RegisterLock(QByteArrayLiteral("shop/other.dat")).state(), State::HeldElsewhere);
    }

    void savesNeedTheLock_data()
    {
        QTest::addColumn<QByteArray>("lockedName");
        QTest::addColumn<bool>("saved");
        QTest::newRow("held") << QByteArray("base.dat") << true;
        QTest::newRow("no lock to be had") << QByteArray("no-such-folder/base.dat") << false;
    }
    void savesNeedTheLock()
    {
        QFETCH(QByteArray, lockedName);
        QFETCH(bool, saved);
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), "old"));
        RegisterLock lock(lockedName);
        tickets::RegisterFile file;
        file.requireLock(lock);
        tickets::TicketTable table;
        tickets::ProgramVariables vars;
        putOneTicket(table, vars);
        QCOMPARE(file.save(table, vars), saved);
        QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")).size(),
                 saved ? tickets::kRecordSize : 3);
    }

    // A second open of the same file stands for another process: open-file-description locks
    // conflict between them.
    void copiesAndSavesInPlaceExcludeEachOther()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), "register"));
        using tickets::ContentsLock;
        using tickets::lockRegisterContents;
        const int saving = ::open("base.dat", O_RDWR | O_CLOEXEC);
        const int copying = ::open("base.dat", O_RDONLY | O_CLOEXEC);
        const int copyingToo = ::open("base.dat", O_RDONLY | O_CLOEXEC);
        QVERIFY(saving >= 0 && copying >= 0 && copyingToo >= 0);
        // With false the lock is shared, so the second copy below gets it as well; with true it is
        // exclusive and has to wait for both.
        QCOMPARE(lockRegisterContents(copying, false, 0), ContentsLock::Taken);
        QCOMPARE(lockRegisterContents(copyingToo, false, 0), ContentsLock::Taken);
        QCOMPARE(lockRegisterContents(saving, true, 50), ContentsLock::Busy);
        ::close(copying);
        ::close(copyingToo);
        // Closing the two descriptors was enough to release their locks; there is no separate
        // unlock call.
        QCOMPARE(lockRegisterContents(saving, true, 0), ContentsLock::Taken);
        const int late = ::open("base.dat", O_RDONLY | O_CLOEXEC);
        QCOMPARE(lockRegisterContents(late, false, 50), ContentsLock::Busy);
        // A file open for reading only cannot be locked for writing.
        QCOMPARE(lockRegisterContents(late, true, 0), ContentsLock::Failed);
        ::close(saving);
        QCOMPARE(lockRegisterContents(late, false, 0), ContentsLock::Taken);
        ::close(late);
    }

    // With a second name the register is saved in place; such a save waits while a copy is
    // being read and writes once the copy has let go.
    void saveInPlaceWaitsForACopy()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), "old"));
        // A hard link. Renaming a new file over base.dat would leave the second name with the old
        // bytes, so the save has to write into the existing file.
        QVERIFY(::link("base.dat", "second-name.dat") == 0);
        const int copying = ::open("base.dat", O_RDONLY | O_CLOEXEC);
        QCOMPARE(tickets::lockRegisterContents(copying, false, 0), tickets::ContentsLock::Taken);

        // Written by the saving thread and read by this one; -1 means that the save has not
        // returned yet.
        std::atomic<int> saved {-1};
        // The save blocks while the copy's lock is held, so it needs a thread of its own;
        // otherwise this test could never go on to release that lock.
        std::thread saver([&saved] {
            tickets::TicketTable table;
            tickets::ProgramVariables vars;
            putOneTicket(table, vars);
            saved = tickets::RegisterFile().save(table, vars) ? 1 : 0;
        });
        // Gives the other thread time to reach the wait. A save that ignored the lock would be
        // finished by then.
        QTest::qWait(300);
        const int whileCopying = saved;
        // Opening and closing the file again does not release the copy's lock, which belongs to
        // its own open descriptor. Classic per-process locks would be lost here.
        const QByteArray bytesWhileCopying = testsupport::readFile(QStringLiteral("base.dat"));
        ::close(copying);
        // Results are only collected above and checked after the join: a failed check returns at
        // once, and destroying a thread that was not joined ends the whole program.
        saver.join();
        QCOMPARE(whileCopying, -1);
        QCOMPARE(bytesWhileCopying, QByteArray("old"));
        QCOMPARE(saved.load(), 1);
        // Reading through the second name proves that both names still lead to the same file and
        // that it holds the new record.
        QCOMPARE(testsupport::readFile(QStringLiteral("second-name.dat")).size(),
                 tickets::kRecordSize);
    }
};

TOLVIK_TEST_CLASS(RegisterLockTest)
#include "test_RegisterLock.moc"
