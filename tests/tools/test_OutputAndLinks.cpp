// Where tolvik-register writes: through links only by the rule (a link is followed when it
// is the running user's, root's or belongs to the owner of what it points at), each kind of file
// that --output may name written the way that keeps it what it is, files too long to be a
// register refused unread, and file names that are not UTF-8 kept as bytes. The link cases
// run as root and as nobody; devices only in a mount namespace with a throwaway /dev.
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"
#include "tools/FileName.h"
#include "tools/OutputStream.h"
#include "tools/RegisterInput.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace toolfixtures;

namespace {

// Builds folders of files, links, pipes and sockets with chosen owners, runs the program in them,
// and compares inode, owner, mode, contents and folder listing with what was recorded before the
// run. Helpers in the unnamed namespace make the entries and start the child; initTestCase must
// have copied the program first, since runs as another user start that copy. A data function names
// a situation in a string, and the test function of the same name turns that string into files.
// Cases are skipped where root, setpriv, unshare or user attributes are needed and missing. Two
// tests call the reading and writing code directly, without a child.
constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;
// A third party in the link cases: neither root nor the user 65534, the two the program runs as
// there, so a link owned by this user is foreign to both.
constexpr uid_t kOtherUser = 1000;

// In the link cases this is what stands at the target, while kBackup is what is restored or
// exported over it. The two must differ, or a restore could not be told from a file left alone.
const QByteArray kCurrent
    = registerOf({ticket(QStringLiteral("1")), ticket(QStringLiteral("2"))}, 3);
const QByteArray kBackup = registerOf({ticket(QStringLiteral("1"))}, 2);
const QString kCopyName = QStringLiteral("base-2026-12-20-235900.dat");
// Part of the complaint about a link's owner. Status 2 also stands for other refusals, such as a
// missing folder, so the status alone would not show that the link was the reason.
const QString kRefused = QStringLiteral("чужая ссылка");

// The file is created with 0600 and gets its final mode last, through chmod, which the umask does
// not cut. The group is given the same number as the owner. The close comes first in the returned
// expression, so the descriptor is released even after a short write.
bool putFile(const QByteArray &path, const QByteArray &bytes, mode_t mode, uid_t owner)
{
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    const bool written = ::write(file, bytes.constData(), bytes.size()) == bytes.size();
    return ::close(file) == 0 && written && ::chown(path.constData(), owner, owner) == 0
        && ::chmod(path.constData(), mode) == 0;
}

// The umask cuts the mode given to mkdir: 0777 under umask 022 makes 0755. The chmod at the end
// sets the mode exactly as asked.
bool makeFolder(const QByteArray &path, mode_t mode, uid_t owner)
{
    return ::mkdir(path.constData(), mode) == 0 && ::chown(path.constData(), owner, owner) == 0
        && ::chmod(path.constData(), mode) == 0;
}

// lchown changes the owner of the link itself. chown would follow the link and give away its
// target, or fail on a dangling one. A relative target is stored as given and is resolved from the
// folder that holds the link.
bool makeLink(const QByteArray &target, const QByteArray &path, uid_t owner)
{
    return ::symlink(target.constData(), path.constData()) == 0
        && ::lchown(path.constData(), owner, owner) == 0;
}

// Empty when the path is not a symbolic link, so a link that was replaced by a plain file fails
// the comparison with its old target. readlink writes no terminating zero, hence the explicit
// length.
QByteArray linkTargetOf(const QByteArray &path)
{
    char target[4096];
    const ssize_t length = ::readlink(path.constData(), target, sizeof target);
    return length < 0 ? QByteArray() : QByteArray(target, length);
}

// Looks at the entry itself and does not follow a link. A path that is not there leaves the zeros,
// so an inode of 0 means "missing", and comparing inodes before and after a run also catches a
// file that has appeared.
struct stat statusOf(const QByteArray &path)
{
    struct stat status = {};
    ::lstat(path.constData(), &status);
    return status;
}

// The whole program as a child, as this user or through setpriv as another, with a shell
// line before it (a umask, a namespace) when given.
ToolRun runAs(uid_t user, const QString &program, const QStringList &arguments,
              const QString &folder, const QString &before = QString())
{
    QStringList command;
    // setpriv comes in only for a change of user, so a run as the current user needs neither root
    // nor setpriv. Without --clear-groups the child would keep root's supplementary groups and
    // might get access through them.
    if (user != ::geteuid())
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(user)
                << QStringLiteral("--regid=%1").arg(user) << QStringLiteral("--clear-groups");
    // The word after the script becomes $0 and the rest become "$@", so names with spaces need no
    // quoting. The line in `before` runs in the same shell, so a umask set there holds for the
    // program, and a `set --` there replaces the arguments. exec puts the program in the shell's
    // place, so the exit status or signal seen is the program's own.
    command << QStringLiteral("sh") << QStringLiteral("-c")
            << before + QStringLiteral("\nexec \"$@\"") << QStringLiteral("sh") << program
            << arguments;
    QProcess process;
    process.setWorkingDirectory(folder);
    // The list is passed by reference, so start sees it after takeFirst has removed the program's
    // name, whichever argument is evaluated first.
    process.start(command.takeFirst(), command);
    return finishRun(process);
}

// Being root is not enough: where the user ids 1000 and 65534 are not mapped, as in some
// containers, chown to them fails. Both are therefore tried on a throwaway file.
bool canBecomeOtherUsers()
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return false;
    QTemporaryDir probe;
    const QByteArray file = QFile::encodeName(probe.filePath(QStringLiteral("probe")));
    return putFile(file, {}, 0644, kOtherUser) && ::chown(file.constData(), kNobody, kNobody) == 0;
}

enum class Command { Restore, Export, Backup };

} // namespace

// Lets Command be a column type for addColumn and QFETCH. It has to stand at global scope, after
// the unnamed namespace is closed.
Q_DECLARE_METATYPE(Command)

class OutputAndLinksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A copy of the program that any user may run: the build folder may be closed.
        QVERIFY(QFile::copy(QStringLiteral(TOLVIK_REGISTER), m_programFolder.filePath(kProgram)));
        // QTemporaryDir makes its folder with mode 0700, where another user could not reach the
        // copy. Adding read and search for others turns that into 0705.
        QVERIFY(QFile::setPermissions(m_programFolder.path(),
                                      QFile::permissions(m_programFolder.path()) | QFile::ExeOther
                                          | QFile::ReadOther));
        m_program = m_programFolder.filePath(kProgram);
    }

    // The link is shop/target; what it leads to is in elsewhere/ (a register, or for backup a
    // folder of copies). `changed` says whether that was written.
    void linkRule_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("how");
        QTest::addColumn<uint>("user");
        QTest::addColumn<int>("exitCode");
        // Adds six rows for one situation, the three commands under two users. The text in `how`
        // is part of the row's name and also the key by which linkRule decides what to build, so
        // both places must spell it alike.
        const auto all = [](const char *how, int asRoot, int asNobody) {
            for (const auto &[command, name] :
                 {std::pair {Command::Restore, "restore"}, std::pair {Command::Export, "export"},
                  std::pair {Command::Backup, "backup"}}) {
                QTest::addRow("%s, %s, root", name, how)
                    << command << QString::fromUtf8(how) << uint(kRoot) << asRoot;
                QTest::addRow("%s, %s, nobody", name, how)
                    << command << QString::fromUtf8(how) << uint(kNobody) << asNobody;
            }
        };
        all("own link", 0, 0);
        all("another user's link", 2, 2);
        all("another user's dangling link", 2, 2);
        all("another user's link to a folder on the way", 2, 2);
        // The folder's user links to root's file: root must not write it; nobody may not.
        all("link to root's file", 2, 2);
        QTest::newRow("restore, another user's link to their own file, root")
            << Command::Restore << "another user's link to their own file" << uint(kRoot) << 0;
        QTest::newRow("export, another user's link to their own file, root")
            << Command::Export << "another user's link to their own file" << uint(kRoot) << 0;
        // The key says "file" here too, because linkRule makes a folder in place of the file
        // whenever the command is backup.
        QTest::newRow("backup, another user's link to their own folder, root")
            << Command::Backup << "another user's link to their own file" << uint(kRoot) << 0;
        // Written in place: nobody cannot give a new file to user 1000.
        QTest::newRow("export, another user's link to their own file, nobody")
            << Command::Export << "another user's link to their own file" << uint(kNobody) << 0;
    }
    // Runs the program from shop/ with the bare name "target", so whatever it writes has to go
    // through the link. The link must be unchanged in either outcome; what it leads to is either
    // untouched, or written with its owner and mode kept.
    void linkRule()
    {
        QFETCH(Command, command);
        QFETCH(QString, how);
        QFETCH(uint, user);
        QFETCH(int, exitCode);
        if (!canBecomeOtherUsers())
            QSKIP("needs root, setpriv and the users 1000 and 65534");
        QTemporaryDir top;
        QVERIFY(QFile::setPermissions(
            top.path(), QFile::permissions(top.path()) | QFile::ExeOther | QFile::ReadOther));
        const QByteArray base = QFile::encodeName(top.path());
        const QByteArray shop = base + "/shop", elsewhere = base + "/elsewhere";
        const QByteArray copy = base + "/" + kCopyName.toUtf8();
        QVERIFY(putFile(copy, kBackup, 0644, kRoot));
        QVERIFY(makeFolder(shop, 0755, user));

        const bool backup = command == Command::Backup;
        // What the link leads to: elsewhere/real.dat, or for backup elsewhere/copies/.
        const QByteArray real = elsewhere + (backup ? "/copies" : "/real.dat");
        // Resolved from shop/, where the link lies, so "../elsewhere/real.dat" leads to the same
        // file as the full path in `real`.
        const QByteArray relative = backup ? "../elsewhere/copies" : "../elsewhere/real.dat";
        // A folder needs search bits to be entered, so the same mode serves both kinds: 0644
        // becomes 0755 for a folder and 0666 becomes 0777.
        const auto makeTarget = [&](uid_t owner, mode_t mode) {
            return backup ? makeFolder(real, mode | 0111, owner)
                          : putFile(real, kCurrent, mode, owner);
        };
        const QByteArray link = shop + "/target";
        // Stays false when `how` matches no branch, so a misspelt row fails at the check below and
        // does not pass with nothing built.
        bool made = false;
        if (how == u"own link") {
            made = makeFolder(elsewhere, 0755, user) && makeTarget(user, 0644)
                && makeLink(relative, link, user);
        } else if (how == u"another user's link") {
            made = makeFolder(elsewhere, 0755, user) && makeTarget(user, 0644)
                && makeLink(relative, link, kOtherUser);
        } else if (how == u"another user's dangling link") {
            // No target is made, so the inode recorded before the run is 0. A file created through
            // the link would show both as a changed inode and as a new name in elsewhere/.
            made = makeFolder(elsewhere, 0777, user) && makeLink(relative, link, kOtherUser);
        } else if (how == u"another user's link to a folder on the way") {
            // Two links in a row: "target" is the running user's own and passes the rule, while
            // "via", met halfway along its path, belongs to someone else. Looking at the last link
            // alone would miss it.
            made = makeFolder(elsewhere, 0755, user) && makeTarget(user, 0644)
                && makeLink("../elsewhere", shop + "/via", kOtherUser)
                && makeLink(backup ? "via/copies" : "via/real.dat", link, user);
        } else if (how == u"link to root's file") {
            // The two users are stopped for different reasons. For root the link belongs to nobody
            // and its target to root, so the link rule refuses it. User 65534 owns the link, which
            // may be followed, but the modes 0755 and 0644 keep that user from writing. This is
            // why the text of the complaint is not checked for this case.
            made = makeFolder(elsewhere, 0755, kRoot) && makeTarget(kRoot, 0644)
                && makeLink(relative, link, user == kRoot ? kNobody : user);
        } else if (how == u"another user's link to their own file") {
            // Link and target have the same owner, so the rule lets anyone follow. The mode 0666
            // is what then lets user 65534 write into a file that belongs to user 1000.
            made = makeFolder(elsewhere, 0777, user) && makeTarget(kOtherUser, 0666)
                && makeLink(relative, link, kOtherUser);
        }
        QVERIFY2(made, qPrintable(qt_error_string(errno)));
        // Taken after the target is made and before the program starts; the checks below compare
        // against this state and the list of names.
        const struct stat before = statusOf(real);
        const QStringList namesBefore = namesIn(QFile::decodeName(elsewhere));

        QStringList arguments;
        switch (command) {
        case Command::Restore:
            arguments
                = {QStringLiteral("restore"), QFile::decodeName(copy), QStringLiteral("target")};
            break;
        case Command::Export:
            arguments = {QStringLiteral("export"), QFile::decodeName(copy),
                         QStringLiteral("--output"), QStringLiteral("target")};
            break;
        case Command::Backup:
            arguments = {QStringLiteral("backup"), QFile::decodeName(copy), QStringLiteral("--to"),
                         QStringLiteral("target")};
            break;
        }
        const ToolRun run = runAs(user, m_program, arguments, QFile::decodeName(shop));
        QVERIFY2(!run.crashed, run.err.constData());
        QVERIFY2(run.exitCode == exitCode, run.err.constData());
        const bool onTheWay = how == u"another user's link to a folder on the way";
        // A program that renamed a new file over the name "target" would leave a plain file there,
        // and linkTargetOf would return nothing.
        QCOMPARE(linkTargetOf(link),
                 onTheWay ? (backup ? QByteArray("via/copies") : QByteArray("via/real.dat"))
                          : relative);

        const struct stat after = statusOf(real);
        if (exitCode != 0) {
            // A folder of copies that is not there is refused as missing before any link.
            if (how.startsWith(u"another user's") && !(backup && how.contains(u"dangling")))
                QVERIFY2(run.errText().contains(kRefused), run.err.constData());
            // Nothing where the link led, and nothing new beside it.
            QCOMPARE(after.st_ino, before.st_ino);
            // For backup this is the time of the folder of copies, which moves when an entry is
            // added to it.
            QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            QCOMPARE(namesIn(QFile::decodeName(elsewhere)), namesBefore);
            // The dangling case has no file to read, and for backup `real` is a folder.
            if (!backup && before.st_ino)
                QCOMPARE(testsupport::readFile(QFile::decodeName(real)), kCurrent);
            return;
        }
        // Written where the link led, and the file kept its owner and mode.
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_mode, before.st_mode);
        // A restore leaves the bytes of kBackup where kCurrent stood. An exported table is known
        // by its first three bytes, the UTF-8 byte order mark. A backup leaves one copy in a
        // folder that was empty.
        if (command == Command::Restore)
            QCOMPARE(testsupport::readFile(QFile::decodeName(real)), kBackup);
        else if (command == Command::Export)
            QVERIFY(testsupport::readFile(QFile::decodeName(real)).startsWith("\xEF\xBB\xBF"));
        else
            QCOMPARE(namesIn(QFile::decodeName(real)).size(), 1);
    }

    // What --output may name, each written the way that keeps it what it is.
    void outputKinds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message"); // the end of the complaint, for a refusal
        QTest::newRow("private file") << "private file" << 0 << QString();
        QTest::newRow("another user's file") << "another user's file" << 0 << QString();
        QTest::newRow("new file under umask 027") << "new file" << 0 << QString();
        QTest::newRow("second hard link") << "second hard link" << 0 << QString();
        QTest::newRow("FIFO") << "FIFO" << 0 << QString();
        QTest::newRow("folder") << "folder" << 2 << QStringLiteral("«out»: это папка\n");
        QTest::newRow("folder with a slash")
            << "folder with a slash" << 2 << QStringLiteral("«out/»: это папка\n");
        QTest::newRow("missing folder")
            << "missing folder" << 2 << QStringLiteral("«gone/out»: нет такого файла или папки\n");
        QTest::newRow("socket") << "socket" << 2
                                << QStringLiteral("«out»: это не обычный файл, не канал и не "
                                                  "символьное устройство\n");
    }
    // Prepares "out" as the kind named by the row, exports to it, and compares its status before
    // and after. A refusal must leave the entry and the folder as they were; a success must leave
    // the whole table in it.
    void outputKinds()
    {
        QFETCH(QString, how);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // The bare names given to chmod, link, mkfifo and bind below rely on this folder being the
        // current one.
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), kCurrent));
        QString output = QStringLiteral("out");
        QString before;
        QProcess reader;
        const bool asRoot = ::geteuid() == 0;
        if (how == u"private file") {
            QVERIFY(testsupport::writeFile(output, "old"));
            QVERIFY(::chmod("out", 0600) == 0);
        } else if (how == u"another user's file") {
            if (!asRoot)
                QSKIP("only root may write another user's file");
            QVERIFY(putFile("out", "old", 0640, kOtherUser));
        } else if (how == u"new file") {
            before = QStringLiteral("umask 027");
        } else if (how == u"second hard link") {
            QVERIFY(testsupport::writeFile(output, "old"));
            QVERIFY(::link("out", "other") == 0);
        } else if (how == u"FIFO") {
            // Opening a FIFO for writing waits until someone has it open for reading, so cat is
            // started before the program. It copies what it gets into the file "read", which later
            // counts as a third name in the folder.
            QVERIFY(::mkfifo("out", 0600) == 0);
            reader.setStandardOutputFile(folder.file(QStringLiteral("read")));
            reader.start(QStringLiteral("cat"), {folder.file(output)});
            QVERIFY(reader.waitForStarted());
        } else if (how.startsWith(u"folder")) {
            QVERIFY(QDir().mkdir(output));
            if (how.endsWith(u"slash"))
                output += u'/';
        } else if (how == u"missing folder") {
            output = QStringLiteral("gone/out");
        } else if (how == u"socket") {
            // bind creates the socket's entry in the folder, and it stays there after the
            // descriptor is closed. The relative name also avoids the short limit on sun_path,
            // which a long temporary path could exceed.
            const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, "out");
            QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
            ::close(listener);
        }
        const struct stat old = statusOf("out");

        // No register is named in the arguments; base.dat in the working folder is the source.
        const ToolRun run = runAs(::geteuid(), QStringLiteral(TOLVIK_REGISTER),
                                  {QStringLiteral("export"), QStringLiteral("--output"), output},
                                  folder.path(), before);
        QCOMPARE(run.exitCode, exitCode);
        const struct stat now = statusOf("out");
        if (exitCode != 0) {
            QVERIFY2(run.errText().endsWith(message), run.err.constData());
            QCOMPARE(now.st_ino, old.st_ino);
            // A missing folder leaves base.dat alone, the other refusals base.dat and "out". A
            // temporary file left behind would raise the count.
            QCOMPARE(namesIn(folder.path()).size(), how == u"missing folder" ? 1 : 2);
            return;
        }
        // The reader has the table only once it has ended.
        if (how == u"FIFO")
            QVERIFY(reader.waitForFinished());
        // With --output naming a file, nothing belongs on standard output. If something is there,
        // the table is left empty and the next check fails.
        const QByteArray csv = run.out.isEmpty()
            ? testsupport::readFile(folder.file(how == u"FIFO" ? QStringLiteral("read") : output))
            : QByteArray();
        // The byte order mark at the start and the line end at the close show that the table was
        // not cut at either side.
        QVERIFY2(csv.startsWith("\xEF\xBB\xBF") && csv.endsWith("\r\n"), csv.constData());
        if (how == u"new file") {
            // A new file starts from 0666, and umask 027 takes away write for the group and
            // everything for others: 0640.
            QCOMPARE(now.st_mode & 07777, mode_t(0640));
            return;
        }
        // The same kind of file with the same mode and owner; replaced (a new file) when it
        // has one name, written in place when it has two.
        QCOMPARE(now.st_mode, old.st_mode);
        QCOMPARE(now.st_uid, old.st_uid);
        QCOMPARE(now.st_gid, old.st_gid);
        // Replacing "out" with a new file would part the two names and leave "other" with the old
        // bytes, so the inode must stay and both names must read alike.
        if (how == u"second hard link") {
            QCOMPARE(now.st_ino, old.st_ino);
            QCOMPARE(testsupport::readFile(QStringLiteral("other")), csv);
        } else if (how != u"FIFO") {
            QVERIFY(now.st_ino != old.st_ino);
        }
        // base.dat and "out" make two; the FIFO case adds "read" and the hard link case adds
        // "other", which makes three.
        QCOMPARE(namesIn(folder.path()).size(),
                 how == u"FIFO" ? 3 : 2 + (how == u"second hard link"));
    }

    // Devices only in a namespace whose /dev is a throwaway tmpfs: a fault here cannot turn
    // the machine's own /dev/null into a file.
    void devices_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("standardOutput"); // a pipe, or a file by ">" or ">>"
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("before"); // what the table follows on standard output
        for (const bool asNobody : {false, true}) {
            const char *user = asNobody ? "nobody" : "root";
            QTest::addRow("/dev/null, %s", user) << "/dev/null"
                                                 << "pipe" << asNobody << 0 << QByteArray();
            // Writes to /dev/full fail as if the disk were full, so this row passes only if the
            // program reports a failed write.
            QTest::addRow("/dev/full, %s", user) << "/dev/full"
                                                 << "pipe" << asNobody << 2 << QByteArray();
            // /proc/self is root's link: the kernel's links are followed for everyone.
            QTest::addRow("/dev/stdout, a pipe, %s", user)
                << "/dev/stdout"
                << "pipe" << asNobody << 0 << QByteArray();
            QTest::addRow("/dev/stdout, a file by >, %s", user)
                << "/dev/stdout"
                << "file" << asNobody << 0 << QByteArray();
            // What ">>" kept in the file stays in it.
            QTest::addRow("/dev/stdout, a file by >>, %s", user)
                << "/dev/stdout"
                << "append" << asNobody << 0 << QByteArray("kept\n");
        }
    }
    void devices()
    {
        QFETCH(QString, output);
        QFETCH(QString, standardOutput);
        QFETCH(bool, asNobody);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, before);
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
            QSKIP("needs root and unshare for a private /dev");
        if (asNobody && !canBecomeOtherUsers())
            QSKIP("needs setpriv and the user 65534");
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), kCurrent));
        // The script's shell may run as user 65534 and must create out.log and the status file in
        // this folder, as well as read base.dat.
        QVERIFY(::chmod(".", 0777) == 0 && ::chmod("base.dat", 0644) == 0);
        // The program runs in a mount namespace of its own; the devices are looked at there
        // afterwards, from the same namespace.
        const QString script = QStringLiteral(R"(set -e
mount -t tmpfs -o mode=0755,size=64k tolvik-dev /dev
mknod -m 0666 /dev/null c 1 3
mknod -m 0666 /dev/full c 1 7
ln -s /proc/self/fd/1 /dev/stdout
as=
[ "$3" = nobody ] && as="setpriv --reuid=65534 --regid=65534 --clear-groups"
# The user's own shell makes the pipe or opens the file, as a shop's shell would.
case $2 in
  pipe) line='{ "$0" export base.dat --output "$1"; echo $? > status; } | cat' ;;
  file) line='"$0" export base.dat --output "$1" > out.log; echo $? > status' ;;
  append) line='printf "kept\n" > out.log; "$0" export base.dat --output "$1" >> out.log; echo $? > status' ;;
esac
$as sh -c "$line" "$0" "$1"
status=$(cat status)
rm status
LC_ALL=C stat -c '%n %F %t:%T' /dev/null /dev/full >&2
LC_ALL=C stat -c '%n %F' /dev/stdout >&2
exit $status)");
        QProcess process;
        process.setWorkingDirectory(folder.path());
        // Private propagation keeps the tmpfs mounted inside from showing in the mount namespace
        // outside.
        process.start(QStringLiteral("unshare"),
                      {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                       QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                       script, asNobody ? m_program : QStringLiteral(TOLVIK_REGISTER), output,
                       standardOutput,
                       asNobody ? QStringLiteral("nobody") : QStringLiteral("root")});
        QVERIFY(process.waitForFinished(60000));
        const QByteArray err = process.readAllStandardError();
        if (err.contains("mount: ") && err.contains("permission denied"))
            QSKIP("the kernel refuses a private mount namespace here");
        QCOMPARE(process.exitCode(), exitCode);
        // stat prints the device numbers after the file type, so a device replaced by a plain
        // file, or by another device, changes these lines.
        QVERIFY2(err.contains("/dev/null character special file 1:3\n"
                              "/dev/full character special file 1:7\n"
                              "/dev/stdout symbolic link\n"),
                 err.constData());
        const QByteArray out = standardOutput == u"pipe"
            ? process.readAllStandardOutput()
            : testsupport::readFile(QStringLiteral("out.log"));
        const bool toStandardOutput = output == u"/dev/stdout";
        // Checked in both directions: the table must be on standard output for /dev/stdout and
        // must not be there for the other devices. In the ">>" rows the output has to begin with
        // "kept\n" and then the byte order mark, which fails if the program truncates the file or
        // writes from its start.
        QVERIFY2(out.startsWith(before + "\xEF\xBB\xBF") == toStandardOutput, out.constData());
        if (toStandardOutput)
            QVERIFY(out.endsWith("\r\n"));
        QStringList names {QStringLiteral("base.dat")};
        if (standardOutput != u"pipe")
            names << QStringLiteral("out.log");
        QCOMPARE(namesIn(folder.path()), names);
    }

    // A file longer than a register can be is refused by every command that reads one, with
    // a message, before it is read; the bound itself is read.
    void tooLongForARegister_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("check") << QStringList {QStringLiteral("check")};
        QTest::newRow("backup") << QStringList {QStringLiteral("backup"), QStringLiteral("--to"),
                                                QStringLiteral("copies")};
        QTest::newRow("export") << QStringList {QStringLiteral("export")};
        QTest::newRow("export --output") << QStringList {
            QStringLiteral("export"), QStringLiteral("--output"), QStringLiteral("out.csv")};
    }
    void tooLongForARegister()
    {
        QFETCH(QStringList, arguments);
        testsupport::WorkingFolder folder;
        // Present in each row, so that backup is refused for the register's length and not for a
        // missing folder.
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        QFile huge(QStringLiteral("base.dat"));
        // Makes 100 GiB, or 107374182400 bytes, without writing them; on a file system with sparse
        // files this takes almost no space. The cast comes before the shift because the result
        // does not fit in 32 bits.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(100) << 30));
        huge.close();
        const ToolRun run = runTool(arguments, folder.path());
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errText().contains(QStringLiteral("столько база не вмещает")),
                 run.err.constData());
        QVERIFY(run.out.isEmpty());
        // In the row with --output this also shows that out.csv is not left behind when the
        // register is refused.
        QCOMPARE(namesIn(folder.path()),
                 (QStringList {QStringLiteral("base.dat"), QStringLiteral("copies")}));
        QVERIFY(namesIn(QStringLiteral("copies")).isEmpty());
    }

    void readBound_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the bound") << 10 << true;
        QTest::newRow("one byte past it") << 11 << false;
    }
    // The second argument of readWholeFile is the greatest length still read. With 10, a file of
    // 10 bytes comes back whole, and one of 11 gives read() false and no bytes at all, not the
    // first 10.
    void readBound()
    {
        QFETCH(int, size);
        QFETCH(bool, read);
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("f"), QByteArray(size, 'x')));
        const tools::FileBytes bytes = tools::readWholeFile(QStringLiteral("f"), 10);
        QCOMPARE(bytes.read(), read);
        QCOMPARE(bytes.bytes.size(), read ? size : 0);
    }

    // An output file written over keeps what the register's saves keep of a file: its mode
    // and its extended attributes, with the new contents in a new file.
    void writtenOverKeepsModeAndAttributes()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("out.csv"), "old"));
        // The length 5 leaves out the terminating zero, so getxattr must later report 5 as well.
        if (::setxattr("out.csv", "user.shop", "kassa", 5, 0) != 0)
            QSKIP("the test folder's file system keeps no user attributes");
        QVERIFY(::chmod("out.csv", 0640) == 0);
        struct stat before;
        QVERIFY(::stat("out.csv", &before) == 0);

        tools::OutputStream output(QStringLiteral("out.csv"));
        QVERIFY2(output.open() && output.write("new") && output.commit(),
                 qPrintable(output.error()));
        QCOMPARE(testsupport::readFile(QStringLiteral("out.csv")), QByteArray("new"));
        struct stat after;
        QVERIFY(::stat("out.csv", &after) == 0);
        QCOMPARE(after.st_mode & 07777, mode_t(0640));
        // A different inode means the file was replaced, so the mode and the attribute had to be
        // carried over to the new one.
        QVERIFY(after.st_ino != before.st_ino);
        // The zeros end the string after the five bytes that getxattr writes without a terminator.
        char value[16] = {};
        QCOMPARE(::getxattr("out.csv", "user.shop", value, sizeof value), ssize_t(5));
        QCOMPARE(QByteArray(value), QByteArray("kassa"));
    }

    // Names that are not UTF-8 (a folder named in code page 1251) reach the file system as
    // the very bytes given.
    void namesAsBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("code page 1251") << QByteArray("\xc1\xe0\xe7\xe0.dat");
        QTest::newRow("cut UTF-8 sequence") << QByteArray("\xd0.dat");
        // These three bytes would decode to U+DC80, a lone surrogate, which valid UTF-8 may not
        // contain.
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xb2\x80.dat");
        QTest::newRow("valid UTF-8 and a stray byte") << QByteArray("база\xff.dat");
    }
    void namesAsBytes()
    {
        QFETCH(QByteArray, name);
        // Going to text and back must give the same bytes. Tested before the program runs, so a
        // failure here points at the conversion itself.
        QCOMPARE(tools::fileNameBytes(tools::textOfFileName(name)), name);
        // Declared before the guard below and so destroyed after it: the guard removes the files
        // by bare names, which need this folder to be still in use.
        testsupport::WorkingFolder folder;
        const QByteArray out = name + ".csv";
        // QTemporaryDir removes only names it can decode.
        const auto removeBoth = qScopeGuard([&] {
            ::unlink(name.constData());
            ::unlink(out.constData());
        });
        QVERIFY(putFile(name, kCurrent, 0644, ::geteuid()));
        // Arguments of QProcess are text, so the raw names are passed as octal escapes and turned
        // back into bytes by printf in the shell. `set --` keeps the program as "$1" and adds the
        // export arguments, which the exec line then runs. Both names are filled in by one call of
        // arg.
        const ToolRun run = runAs(::geteuid(), QStringLiteral(TOLVIK_REGISTER), {}, folder.path(),
                                  QStringLiteral("set -- \"$1\" export \"$(printf '%1')\" "
                                                 "--output \"$(printf '%2')\"")
                                      .arg(QString::fromLatin1(octalEscaped(name)),
                                           QString::fromLatin1(octalEscaped(out))));
        QVERIFY2(run.exitCode == 0, run.err.constData());
        struct stat status;
        QVERIFY(::stat(out.constData(), &status) == 0 && S_ISREG(status.st_mode));
    }

private:
    // Turns each byte into a backslash and three octal digits: 0xe0 is 224 and gives \340, a dot
    // is 46 and gives \056. Without the cast to uchar, a signed char would make 0xe0 negative.
    static QByteArray octalEscaped(const QByteArray &bytes)
    {
        QByteArray escaped;
        for (const char c : bytes)
            escaped += '\\' + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
        return escaped;
    }

    static inline const QString kProgram = QStringLiteral("tolvik-register");
    // A member, so the copied program stays on disk for as long as the test object lives.
    QTemporaryDir m_programFolder;
    QString m_program;
};

TOLVIK_TEST_CLASS(OutputAndLinksTest)
#include "test_OutputAndLinks.moc"
