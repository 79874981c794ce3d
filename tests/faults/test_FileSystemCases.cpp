// The register on the file systems that shops have: links, devices, FIFOs, owners, modes,
// hard links, extended attributes, a folder named in another code page. A save writes where
// base.dat really is and keeps everything about the file, or it is refused with its message
// and leaves the file exactly as it was. Each case runs as root and as an ordinary user.
#include "FaultHarness.h"
#include "FaultRegisters.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/TicketRecord.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace faults;

namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 1000;
constexpr int kTickets = 3;
const QByteArray kShop = "shop";
// "База" in code page 1251: not UTF-8.
const QByteArray kCp1251Folder = "\xc1\xe0\xe7\xe0";

enum class Outcome {
    Written, // the register where base.dat really is holds the new tickets, the file kept
    Created, // base.dat named nothing: the register is created there
    Refused, // both the start and every save say so; nothing changes
    SaveRefused, // the start read the register, every save says it cannot write it
};

} // namespace

Q_DECLARE_METATYPE(Outcome)

namespace {

// What a file is: enough to tell that a save kept it, or did not touch it at all.
struct FileState
{
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t links = 0;
    qint64 size = 0;
    qint64 changedNs = 0;
    QMap<QByteArray, QByteArray> attributes;
    QByteArray bytes;

    // What a save must keep: everything but the contents and their times.
    QString kept() const
    {
        if (!exists)
            return QStringLiteral("missing");
        QStringList names;
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            names << QString::fromLatin1(it.key() + '=' + it.value().toHex());
        return QStringLiteral("mode %1 owner %2:%3 links %4 attributes [%5]")
            .arg(mode, 0, 8)
            .arg(owner)
            .arg(group)
            .arg(links)
            .arg(names.join(u' '));
    }
    // All of it, for a file that must stay untouched.
    QString all() const
    {
        return kept()
            + QStringLiteral(" size %1 modified %2 bytes %3")
                  .arg(size)
                  .arg(changedNs)
                  .arg(QString::fromLatin1(bytes.toHex().left(64)));
    }
};

QMap<QByteArray, QByteArray> attributesOf(const QByteArray &path)
{
    QMap<QByteArray, QByteArray> attributes;
    QByteArray names(65536, '\0');
    const ssize_t length = ::listxattr(path.constData(), names.data(), names.size());
    for (const QByteArray &name : names.left(qMax<ssize_t>(length, 0)).split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t size
            = ::getxattr(path.constData(), name.constData(), value.data(), value.size());
        attributes.insert(name, value.left(qMax<ssize_t>(size, 0)));
    }
    return attributes;
}

// Follows links, as the program does.
FileState stateOf(const QByteArray &path)
{
    FileState state;
    struct stat status;
    if (::stat(path.constData(), &status) != 0)
        return state;
    state.exists = true;
    state.mode = status.st_mode;
    state.owner = status.st_uid;
    state.group = status.st_gid;
    state.links = status.st_nlink;
    state.size = status.st_size;
    state.changedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    state.attributes = attributesOf(path);
    if (S_ISREG(status.st_mode)) {
        const int file = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        char buffer[65536];
        ssize_t got;
        while (file >= 0 && (got = ::read(file, buffer, sizeof buffer)) > 0)
            state.bytes.append(buffer, got);
        if (file >= 0)
            ::close(file);
    }
    return state;
}

QByteArray linkTargetOf(const QByteArray &path)
{
    char target[4096];
    const ssize_t length = ::readlink(path.constData(), target, sizeof target);
    return length < 0 ? QByteArray() : QByteArray(target, length);
}

QStringList namesIn(const QByteArray &folder)
{
    return QDir(QFile::decodeName(folder))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                   QDir::Name);
}

bool putFile(const QByteArray &path, const QByteArray &bytes, mode_t mode, uid_t owner, gid_t group)
{
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    const bool written = ::write(file, bytes.constData(), bytes.size()) == bytes.size();
    return ::close(file) == 0 && written && ::chown(path.constData(), owner, group) == 0
        && ::chmod(path.constData(), mode) == 0;
}

// An access control list in the kernel's form: user 1000 and the file's own group may read
// and write it, the mask allows reading and writing.
QByteArray accessList()
{
    QByteArray list;
    const auto number = [&list](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            list.append(char((value >> (8 * i)) & 0xff));
    };
    number(2, 4); // version
    const quint32 none = 0xffffffff;
    const quint32 entries[][3] = {
        {0x01, 6, none}, {0x02, 6, kOtherUser}, {0x04, 6, none}, {0x10, 6, none}, {0x20, 0, none}};
    for (const auto &entry : entries) {
        number(entry[0], 2);
        number(entry[1], 2);
        number(entry[2], 4);
    }
    return list;
}

// The folders of one case under the scene's folder: the program runs in `work`; `elsewhere`
// holds the targets of links.
struct Layout
{
    QByteArray top;
    QByteArray work;
    QByteArray elsewhere;
    QByteArray registerPath; // where the register's bytes really are
    QByteArray otherLink; // a second hard link of the register
    QString between; // what happens to the file after the start, before the saves
    mode_t modeAfterBetween = 0;
    QByteArray path(const QByteArray &name) const { return work + '/' + name; }
};

bool prepare(const QString &how, uid_t user, Layout &layout)
{
    const gid_t group = user == kRoot ? 0 : kNobody;
    const QByteArray before = registerBytes(kTickets);
    layout.work
        = layout.top + '/' + (how == u"folder named in code page 1251" ? kCp1251Folder : kShop);
    layout.elsewhere = layout.top + "/elsewhere";
    layout.registerPath = layout.path("base.dat");
    const QByteArray base = layout.registerPath;
    if (::mkdir(layout.work.constData(), 0755) != 0
        || ::mkdir(layout.elsewhere.constData(), 0755) != 0
        || ::chown(layout.work.constData(), user, group) != 0
        || ::chown(layout.elsewhere.constData(), user, group) != 0)
        return false;
    const auto own = [&](const QByteArray &path, mode_t mode) {
        return putFile(path, before, mode, user, group);
    };
    const QByteArray real = layout.elsewhere + "/real.dat";

    if (how == u"plain file" || how == u"folder named in code page 1251")
        return own(base, 0644);
    if (how == u"folder not writable")
        return own(base, 0644) && ::chown(layout.work.constData(), kRoot, kRoot) == 0;
    if (how == u"read-only file")
        return own(base, 0444);
    if (how == u"no access")
        return own(base, 0);
    if (how == u"made read-only while running") {
        layout.between = QStringLiteral("chmod 0444 base.dat");
        layout.modeAfterBetween = S_IFREG | 0444;
        return own(base, 0644);
    }
    if (how == u"another user's file") {
        return user == kRoot ? putFile(base, before, 0640, kOtherUser, kOtherUser)
                             : putFile(base, before, 0664, kOtherUser, kNobody);
    }
    if (how == u"set-group-ID folder") {
        return own(base, 0644) && ::chown(layout.work.constData(), user, 100) == 0
            && ::chmod(layout.work.constData(), 02777) == 0;
    }
    if (how == u"second hard link") {
        layout.otherLink = layout.elsewhere + "/copy.dat";
        return own(base, 0644) && ::link(base.constData(), layout.otherLink.constData()) == 0;
    }
    if (how == u"extended attribute") {
        const QByteArray value = QStringLiteral("касса №1").toUtf8();
        return own(base, 0644)
            && ::setxattr(base.constData(), "user.shop", value.constData(), value.size(), 0) == 0;
    }
    if (how == u"trusted attribute") {
        return own(base, 0644) && ::setxattr(base.constData(), "trusted.shop", "1", 1, 0) == 0;
    }
    if (how == u"access control list") {
        const QByteArray list = accessList();
        return own(base, 0660)
            && ::setxattr(base.constData(), "system.posix_acl_access", list.constData(),
                          list.size(), 0)
            == 0;
    }
    // Links belong to the folder's user, as the links a shop makes do, unless a case says
    // otherwise: a link is followed only when it is the running user's, root's or belongs to the
    // owner of what it points at.
    const auto link = [&](const char *target, const QByteArray &path, uid_t owner) {
        return ::symlink(target, path.constData()) == 0
            && ::lchown(path.constData(), owner, owner == user ? group : owner) == 0;
    };
    layout.registerPath = real;
    if (how == u"link to a file elsewhere")
        return own(real, 0644) && link("../elsewhere/real.dat", base, user);
    if (how == u"link by its full path")
        return own(real, 0644) && link(real.constData(), base, user);
    if (how == u"chain of links") {
        return own(real, 0644) && link("real.dat", layout.elsewhere + "/first.lnk", user)
            && link("../elsewhere/first.lnk", base, user);
    }
    if (how == u"dangling link")
        return link("../elsewhere/real.dat", base, user);
    if (how == u"another user's link to their own file") {
        return putFile(real, before, 0666, kOtherUser, kOtherUser)
            && link("../elsewhere/real.dat", base, kOtherUser);
    }
    // Root's links (as /dev/stdout is) lead no one where root could not write anyway.
    if (how == u"root's link to the user's file")
        return own(real, 0644) && link("../elsewhere/real.dat", base, kRoot);
    if (how == u"another user's link")
        return own(real, 0644) && link("../elsewhere/real.dat", base, kOtherUser);
    if (how == u"another user's dangling link")
        return link("../elsewhere/real.dat", base, kOtherUser);
    if (how == u"another user's link in a chain") {
        return own(real, 0644) && link("real.dat", layout.elsewhere + "/first.lnk", kOtherUser)
            && link("../elsewhere/first.lnk", base, user);
    }
    if (how == u"another user's link to a folder on the way") {
        return own(real, 0644) && link("../elsewhere", layout.path("via"), kOtherUser)
            && link("via/real.dat", base, user);
    }
    // The folder's user links base.dat to a file of root's, which root's save must not write.
    if (how == u"link to root's file") {
        return putFile(real, before, 0644, kRoot, kRoot)
            && link("../elsewhere/real.dat", base, user == kRoot ? kNobody : user);
    }
    layout.registerPath = base;
    if (how == u"link to a folder")
        return link("../elsewhere", base, user);
    if (how == u"folder in its place")
        return ::mkdir(base.constData(), 0755) == 0;
    if (how == u"FIFO")
        return ::mkfifo(base.constData(), 0666) == 0;
    if (how == u"link to a FIFO") {
        return ::mkfifo((layout.elsewhere + "/pipe").constData(), 0666) == 0
            && link("../elsewhere/pipe", base, user);
    }
    if (how == u"socket") {
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (listener < 0 || std::size_t(base.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, base.constData(), base.size());
        const bool bound
            = ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(listener);
        return bound;
    }
    if (how == u"loop of links")
        return link("base.dat", base, user);
    return false;
}

// Whether the kernel gives this process a mount namespace of its own with a tmpfs in it (a
// container may not), and why not.
bool mountNamespacesAllowed(QString *why)
{
    QTemporaryDir probe;
    return runCommand(QStringLiteral("unshare"),
                      {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                       QStringLiteral("private"), QStringLiteral("mount"), QStringLiteral("-t"),
                       QStringLiteral("tmpfs"), QStringLiteral("tolvik-probe"), probe.path()},
                      why);
}

// Whether the ids that the cases give files exist here: a container's user namespace may
// map only some.
bool idsMapped()
{
    QTemporaryDir probe;
    const QByteArray file = QFile::encodeName(probe.filePath(QStringLiteral("probe")));
    return putFile(file, {}, 0644, kOtherUser, kOtherUser)
        && ::chown(file.constData(), kNobody, kNobody) == 0;
}

// A copy of the driver that any user may run: the build folder may be closed to others.
QString openDriverCopy(const QTemporaryDir &folder)
{
    const QString copy = folder.filePath(QStringLiteral("fault_driver"));
    if (!QFile::copy(driverPath(), copy)
        || !QFile::setPermissions(
            folder.path(), QFile::permissions(folder.path()) | QFile::ExeOther | QFile::ReadOther))
        return {};
    return copy;
}

const QStringList kAsNobody = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                               QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};

// Inside a mount namespace of its own: a throwaway /dev with the few devices a program needs
// and a small tmpfs as the working folder $1, where base.dat is made a device as $3 says; the
// driver runs there, and what the devices and base.dat are afterwards goes to $2.
const QString kThrowawayDev = QStringLiteral(R"(set -e
work=$1 out=$2 kind=$3
shift 3
mount -t tmpfs -o mode=0755,size=64k tolvik-dev /dev
mknod -m 0666 /dev/null c 1 3
mknod -m 0666 /dev/zero c 1 5
mknod -m 0666 /dev/urandom c 1 9
mount -t tmpfs -o mode=0777,size=1m tolvik-shop "$work"
cd "$work"
case $kind in
  null) ln -s /dev/null base.dat ;;
  zero) ln -s /dev/zero base.dat ;;
  node) mknod -m 0666 base.dat c 1 5 ;;
esac
timeout -s KILL 60 "$@"
LC_ALL=C stat -c '%n %F %t:%T' /dev/null /dev/zero > "$out/after"
LC_ALL=C stat -c '%n %F' base.dat >> "$out/after"
ls -A > "$out/listing"
)");

} // namespace

class FileSystemCasesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        FAULTS_REQUIRE_ROOT();
        FAULTS_REQUIRE_TOOL("setpriv");
        if (!idsMapped())
            QSKIP("users 1000 and 65534 do not exist in this user namespace");
        QString output;
        if (!runCommand(QStringLiteral("setpriv"), kAsNobody + QStringList {QStringLiteral("true")},
                        &output))
            QSKIP(qPrintable(QStringLiteral("the kernel lets no process become nobody here: ")
                             + output));
        QVERIFY(!(m_driverCopy = openDriverCopy(m_driverFolder)).isEmpty());
    }

    void fileSystemCase_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<uint>("user");
        QTest::addColumn<Outcome>("outcome");
        const auto both = [](const char *how, Outcome asRoot, Outcome asNobody) {
            QTest::addRow("%s, root", how) << QString::fromUtf8(how) << uint(kRoot) << asRoot;
            QTest::addRow("%s, nobody", how) << QString::fromUtf8(how) << uint(kNobody) << asNobody;
        };
        using enum Outcome;
        both("plain file", Written, Written);
        both("folder not writable", Written, Written);
        both("read-only file", Written, Refused);
        both("no access", Written, Refused);
        both("made read-only while running", Written, SaveRefused);
        both("another user's file", Written, Written);
        both("set-group-ID folder", Written, Written);
        both("second hard link", Written, Written);
        both("extended attribute", Written, Written);
        both("access control list", Written, Written);
        QTest::addRow("trusted attribute, root") << "trusted attribute" << uint(kRoot) << Written;
        both("link to a file elsewhere", Written, Written);
        both("link by its full path", Written, Written);
        both("chain of links", Written, Written);
        both("dangling link", Created, Created);
        both("another user's link to their own file", Written, Written);
        both("root's link to the user's file", Written, Written);
        both("another user's link", Refused, Refused);
        both("another user's dangling link", Refused, Refused);
        both("another user's link in a chain", Refused, Refused);
        both("another user's link to a folder on the way", Refused, Refused);
        both("link to root's file", Refused, Refused);
        both("folder named in code page 1251", Written, Written);
        both("link to a folder", Refused, Refused);
        both("folder in its place", Refused, Refused);
        both("FIFO", Refused, Refused);
        both("link to a FIFO", Refused, Refused);
        both("socket", Refused, Refused);
        both("loop of links", Refused, Refused);
    }
    void fileSystemCase()
    {
        QFETCH(QString, how);
        QFETCH(uint, user);
        QFETCH(Outcome, outcome);
        Scene scene;
        Layout layout;
        layout.top = QFile::encodeName(scene.path());
        if (!prepare(how, uid_t(user), layout)) {
            const int error = errno;
            if (how.contains(u"attribute") || how.contains(u"access control")) {
                if (error == ENOTSUP || error == EPERM)
                    QSKIP("the file system here keeps no such attribute for this user");
            }
            QFAIL(qPrintable(qt_error_string(error)));
        }
        const QByteArray base = layout.path("base.dat");
        const QByteArray linkBefore = linkTargetOf(base);
        const FileState before = stateOf(layout.registerPath);
        const QStringList workNames = namesIn(layout.work), otherNames = namesIn(layout.elsewhere);

        QStringList args {QStringLiteral("load-change-save"), QStringLiteral("2")};
        if (!layout.between.isEmpty())
            args << layout.between;
        // The working folder is entered by its bytes, which a text path could not carry.
        const QByteArray relative = layout.work.mid(layout.top.size() + 1);
        const DriverRun run = scene.run(
            args, user == kRoot ? QStringList() : kAsNobody,
            [relative] {
                if (::chdir(relative.constData()) != 0)
                    ::_exit(97);
            },
            user == kRoot ? driverPath() : m_driverCopy);
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics));

        const FileState after = stateOf(layout.registerPath);
        QStringList messages;
        switch (outcome) {
        case Outcome::Written:
            QCOMPARE(after.kept(), [&] {
                FileState expected = before;
                if (layout.modeAfterBetween)
                    expected.mode = layout.modeAfterBetween;
                return expected.kept();
            }());
            QVERIFY(after.bytes == registerBytes(kTickets + 1));
            break;
        case Outcome::Created:
            messages = QStringList {kOpenFailed};
            QVERIFY(S_ISREG(after.mode));
            QCOMPARE(after.owner, uid_t(user));
            // The one ticket taken in, number 1.
            QCOMPARE(after.bytes.size(), qsizetype(tickets::kRecordSize));
            QCOMPARE(after.bytes.left(2),
                     QByteArray("\x01"
                                "1"));
            break;
        case Outcome::Refused:
            messages = QStringList {kOpenFailed, kSaveFailed, kSaveFailed};
            QCOMPARE(after.all(), before.all());
            break;
        case Outcome::SaveRefused:
            messages = QStringList {kSaveFailed, kSaveFailed};
            QCOMPARE(after.mode, layout.modeAfterBetween);
            QVERIFY(after.bytes == before.bytes);
            break;
        }
        QCOMPARE(run.messages, messages);
        // base.dat is still what it was: a link stays the same link.
        QCOMPARE(linkTargetOf(base), linkBefore);
        if (!layout.otherLink.isEmpty())
            QVERIFY(stateOf(layout.otherLink).bytes == after.bytes);
        // Nothing left beside the register, here or where a link led.
        QCOMPARE(namesIn(layout.work), workNames);
        QStringList expectedOthers = otherNames;
        if (outcome == Outcome::Created)
            expectedOthers = QStringList {QStringLiteral("real.dat")};
        QCOMPARE(namesIn(layout.elsewhere), expectedOthers);
    }

    // Devices only inside a namespace whose /dev is a throwaway tmpfs: the real /dev is never
    // reached. The register is never read from them (no endless read of zeros) nor replaced.
    void device_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<QString>("baseDat");
        for (const bool asNobody : {false, true}) {
            const char *user = asNobody ? "nobody" : "root";
            QTest::addRow("link to /dev/null, %s", user)
                << "null" << asNobody << "base.dat symbolic link";
            QTest::addRow("link to /dev/zero, %s", user)
                << "zero" << asNobody << "base.dat symbolic link";
            QTest::addRow("device node, %s", user)
                << "node" << asNobody << "base.dat character special file";
        }
    }
    void device()
    {
        FAULTS_REQUIRE_TOOL("unshare");
        QString why;
        if (!mountNamespacesAllowed(&why))
            QSKIP(qPrintable(QStringLiteral("the kernel refuses a private mount namespace with a "
                                            "tmpfs here: ")
                             + why));
        QFETCH(QString, kind);
        QFETCH(bool, asNobody);
        QFETCH(QString, baseDat);
        Scene scene;
        QVERIFY(QDir(scene.path()).mkdir(QStringLiteral("shop")));
        QStringList wrapper {QStringLiteral("unshare"),
                             QStringLiteral("--mount"),
                             QStringLiteral("--propagation"),
                             QStringLiteral("private"),
                             QStringLiteral("sh"),
                             QStringLiteral("-c"),
                             kThrowawayDev,
                             QStringLiteral("sh"),
                             scene.path() + QStringLiteral("/shop"),
                             scene.path(),
                             kind};
        if (asNobody)
            wrapper << kAsNobody;
        const DriverRun run = scene.run({QStringLiteral("load-change-save"), QStringLiteral("2")},
                                        wrapper, {}, asNobody ? m_driverCopy : driverPath());
        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics));
        QCOMPARE(run.messages, (QStringList {kOpenFailed, kSaveFailed, kSaveFailed}));
        const QStringList after
            = QString::fromUtf8(testsupport::readFile(scene.path() + QStringLiteral("/after")))
                  .split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(after,
                 (QStringList {QStringLiteral("/dev/null character special file 1:3"),
                               QStringLiteral("/dev/zero character special file 1:5"), baseDat}));
        QCOMPARE(testsupport::readFile(scene.path() + QStringLiteral("/listing")),
                 QByteArray("base.dat\n"));
        // Everything was made on file systems that went with the namespace.
        QVERIFY(QDir(scene.path() + QStringLiteral("/shop")).isEmpty());
    }

private:
    QTemporaryDir m_driverFolder;
    QString m_driverCopy;
};

TOLVIK_TEST_CLASS(FileSystemCasesTest)
#include "test_FileSystemCases.moc"
