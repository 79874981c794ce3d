// What RegisterPlace::find answers for each kind of thing base.dat can be, and the rule that
// follows a link only when it is the running user's, root's or belongs to the owner of its
// target.
#include "AsOrdinaryUser.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterPlace.h"

#include <QDir>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using tickets::RegisterPlace;
using Found = RegisterPlace::Found;

// QtTest carries the expected answer in a table column, and addColumn and QFETCH can only handle a
// type known to the meta-type system.
Q_DECLARE_METATYPE(RegisterPlace::Found)

namespace {

// Used only in rows that run as root, so it has to differ from 0: a link with this owner is then
// neither the running user's nor root's. No account with this id needs to exist, as chown takes
// plain numbers.
constexpr uid_t kOtherUser = 1000;

// The default owner, the effective user, needs no chown, so an ordinary user can make such files
// too. Another owner needs root, and the number then serves as group id as well.
bool makeFile(const char *path, uid_t owner = ::geteuid())
{
    // O_EXCL makes a leftover file or link at this path a failure, so a case can't pass on
    // something an earlier step left behind.
    const int file = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return file >= 0 && ::close(file) == 0
        && (owner == ::geteuid() || ::chown(path, owner, owner) == 0);
}

bool makeLink(const char *target, const char *path, uid_t owner = ::geteuid())
{
    // The target is stored as text and need not exist, which is what the dangling and looping
    // cases rely on. lchown changes the link itself; chown would follow it and change the owner of
    // the target, or fail on a dangling link.
    return ::symlink(target, path) == 0
        && (owner == ::geteuid() || ::lchown(path, owner, owner) == 0);
}

// bind creates the socket's entry in the folder, and closing the descriptor doesn't remove it, so
// the path still names a socket after this returns.
bool makeSocket(const char *path)
{
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds; the zeroed address supplies the
    // terminator.
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    const bool bound = listener >= 0
        && ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (listener >= 0)
        ::close(listener);
    return bound;
}

// In the working folder: shop/ where the program runs, elsewhere/ for link targets.
bool prepare(const QString &how)
{
    // mkdir fails on a folder that exists, so each call needs a working folder without these two.
    if (::mkdir("shop", 0755) != 0 || ::mkdir("elsewhere", 0755) != 0)
        return false;
    if (how == u"file")
        return makeFile("shop/base.dat");
    if (how == u"missing")
        return true;
    if (how == u"folder")
        return ::mkdir("shop/base.dat", 0755) == 0;
    if (how == u"FIFO")
        return ::mkfifo("shop/base.dat", 0644) == 0;
    // A relative target is resolved from the folder holding the link, not from the working folder,
    // hence the "../" to get out of shop.
    if (how == u"link to a FIFO")
        return ::mkfifo("elsewhere/pipe", 0644) == 0
            && makeLink("../elsewhere/pipe", "shop/base.dat");
    if (how == u"link to a folder")
        return makeLink("../elsewhere", "shop/base.dat");
    if (how == u"socket")
        return makeSocket("shop/base.dat");
    if (how == u"link to a file")
        return makeFile("elsewhere/real.dat") && makeLink("../elsewhere/real.dat", "shop/base.dat");
    // Followed step by step: base.dat gives first.lnk, that gives via/real.dat, and via gives
    // ../elsewhere, so the register is elsewhere/real.dat. A link is met both as the last part of
    // a path and as a folder on the way.
    if (how == u"chain through a linked folder") {
        return makeFile("elsewhere/real.dat") && makeLink("../elsewhere", "shop/via")
            && makeLink("via/real.dat", "shop/first.lnk") && makeLink("first.lnk", "shop/base.dat");
    }
    if (how == u"dangling link")
        return makeLink("../elsewhere/real.dat", "shop/base.dat");
    if (how == u"loop of links")
        return makeLink("base.dat", "shop/base.dat");
    // Unlike the dangling link, whose folder exists and only lacks the file, here the folder
    // itself is absent, so there is no place to report.
    if (how == u"link into a missing folder")
        return makeLink("../gone/real.dat", "shop/base.dat");
    // The link belongs to 1000 and real.dat to root, who runs this case, so none of the three
    // grounds for following a link holds.
    if (how == u"another user's link")
        return makeFile("elsewhere/real.dat")
            && makeLink("../elsewhere/real.dat", "shop/base.dat", kOtherUser);
    if (how == u"another user's link to their own file") {
        return makeFile("elsewhere/real.dat", kOtherUser)
            && makeLink("../elsewhere/real.dat", "shop/base.dat", kOtherUser);
    }
    if (how == u"another user's dangling link")
        return makeLink("../elsewhere/real.dat", "shop/base.dat", kOtherUser);
    if (how == u"another user's link to a folder on the way") {
        return makeFile("elsewhere/real.dat") && makeLink("../elsewhere", "shop/via", kOtherUser)
            && makeLink("via/real.dat", "shop/base.dat");
    }
    // A row whose name has no branch above fails in find() instead of testing an empty folder.
    return false;
}

// Whether two descriptors or paths are the same folder.
bool sameFolder(int descriptor, const char *path)
{
    // Device and inode together identify a folder, however it was reached, so a descriptor can be
    // compared with a relative path.
    struct stat a, b;
    return ::fstat(descriptor, &a) == 0 && ::stat(path, &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

} // namespace

class RegisterPlaceTest : public QObject
{
    Q_OBJECT
private slots:
    void find_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("needsRoot"); // to give a link to another user
        QTest::addColumn<Found>("found");
        QTest::addColumn<QByteArray>("folder"); // where the name is, for File and Missing
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("mode"); // the file type found, for File and NotARegister

        // The row's name doubles as the text prepare() matches, so the two must be spelled alike.
        // An empty folder or a mode of 0 tells find() to leave out the checks that go with it.
        const auto row = [](const char *how, Found found, const char *folder = "",
                            const char *name = "", int mode = 0, bool needsRoot = false) {
            QTest::newRow(how) << QString::fromUtf8(how) << needsRoot << found << QByteArray(folder)
                               << QByteArray(name) << mode;
        };
        row("file", Found::File, "shop", "base.dat", S_IFREG);
        row("missing", Found::Missing, "shop", "base.dat");
        row("folder", Found::NotARegister, "", "", S_IFDIR);
        row("FIFO", Found::NotARegister, "", "", S_IFIFO);
        row("link to a FIFO", Found::NotARegister, "", "", S_IFIFO);
        row("link to a folder", Found::NotARegister, "", "", S_IFDIR);
        row("socket", Found::NotARegister, "", "", S_IFSOCK);
        row("link to a file", Found::File, "elsewhere", "real.dat", S_IFREG);
        row("chain through a linked folder", Found::File, "elsewhere", "real.dat", S_IFREG);
        // The place reported is where the link points, elsewhere/real.dat, not the link's own
        // place in shop.
        row("dangling link", Found::Missing, "elsewhere", "real.dat");
        row("loop of links", Found::Unreachable);
        row("link into a missing folder", Found::Unreachable);
        row("another user's link", Found::LinkRefused, "", "", 0, true);
        // Followed although the link is neither root's nor the running user's: link and target
        // both belong to 1000.
        row("another user's link to their own file", Found::File, "elsewhere", "real.dat", S_IFREG,
            true);
        // With no target there is no owner to match the link's, so the refusal comes instead of
        // Missing.
        row("another user's dangling link", Found::LinkRefused, "", "", 0, true);
        // base.dat is the running user's own link; via, met while following it, is what gets
        // refused. The rule thus covers links to folders too.
        row("another user's link to a folder on the way", Found::LinkRefused, "", "", 0, true);
    }
    void find()
    {
        QFETCH(QString, how);
        QFETCH(bool, needsRoot);
        QFETCH(Found, found);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(int, mode);
        if (needsRoot && ::geteuid() != 0)
            QSKIP("only root can give a link to another user");
        testsupport::WorkingFolder working;
        QVERIFY2(prepare(how), qPrintable(qt_error_string(errno)));

        const RegisterPlace place = RegisterPlace::find("shop", "base.dat");
        QCOMPARE(place.found(), found);
        if (mode)
            QCOMPARE(int(place.status().st_mode & S_IFMT), mode);
        if (!folder.isEmpty()) {
            QCOMPARE(place.name(), name);
            QVERIFY(sameFolder(place.folder(), folder.constData()));
            QVERIFY(place.folderSyncable());
        }
        if (found == Found::Unreachable)
            QVERIFY(place.error() != 0);
    }

    // Links are followed up to 40 in a row, as the kernel follows them; one more is a loop.
    void linkChains_data()
    {
        QTest::addColumn<int>("links");
        QTest::addColumn<Found>("found");
        QTest::addColumn<int>("error");
        QTest::newRow("one link") << 1 << Found::File << 0;
        QTest::newRow("40 links") << 40 << Found::File << 0;
        QTest::newRow("41 links") << 41 << Found::Unreachable << ELOOP;
    }
    void linkChains()
    {
        QFETCH(int, links);
        QFETCH(Found, found);
        QFETCH(int, error);
        testsupport::WorkingFolder working;
        QVERIFY(::mkdir("shop", 0755) == 0 && ::mkdir("elsewhere", 0755) == 0);
        QVERIFY(makeFile("elsewhere/real.dat"));
        // base.dat -> link1 -> ... -> link<links - 1> -> ../elsewhere/real.dat
        QByteArray target = "../elsewhere/real.dat";
        // Built from the far end, so that each link's target is already known. For 3 links: link2
        // points to the file, link1 to link2, and base.dat, made after the loop, to link1. For 1
        // the loop doesn't run and base.dat points straight to the file.
        for (int n = links - 1; n >= 1; --n) {
            const QByteArray name = "link" + QByteArray::number(n);
            QVERIFY(makeLink(target.constData(), ("shop/" + name).constData()));
            target = name;
        }
        QVERIFY(makeLink(target.constData(), "shop/base.dat"));

        const RegisterPlace place = RegisterPlace::find("shop", "base.dat");
        QCOMPARE(place.found(), found);
        if (found == Found::File) {
            QCOMPARE(place.name(), QByteArray("real.dat"));
            QVERIFY(sameFolder(place.folder(), "elsewhere"));
        } else {
            QCOMPARE(place.error(), error);
        }
    }

    // A path that ends in "/" or names "." or ".." is a folder, never a register.
    void pathsThatNameAFolder_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("trailing slash") << QByteArray("shop/");
        QTest::newRow("dot") << QByteArray("shop/.");
        QTest::newRow("dot dot") << QByteArray("shop/..");
        QTest::newRow("root") << QByteArray("/");
        QTest::newRow("linked folder with a slash") << QByteArray("linked/");
    }
    void pathsThatNameAFolder()
    {
        QFETCH(QByteArray, path);
        testsupport::WorkingFolder working;
        QVERIFY(::mkdir("shop", 0755) == 0);
        // With the trailing slash, "linked/" means the folder behind the link, so the answer must
        // describe shop and not the link.
        QVERIFY(makeLink("shop", "linked"));
        const RegisterPlace place = RegisterPlace::findPath(path);
        QCOMPARE(place.found(), Found::NotARegister);
        QVERIFY(S_ISDIR(place.status().st_mode));
    }

    // A folder the user may enter but not read is still a place for the register; it
    // cannot be synced.
    void folderThatCannotBeRead()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        testsupport::WorkingFolder working;
        QVERIFY(::mkdir("shop", 0755) == 0);
        QVERIFY(makeFile("shop/base.dat"));
        // 0311 leaves the owner write and search permission without read: names inside can be
        // looked up, but the folder can't be opened for reading. The mode is put back before the
        // checks, since a failing check returns at once and would leave the folder unreadable.
        QVERIFY(::chmod("shop", 0311) == 0);
        const RegisterPlace place = RegisterPlace::find("shop", "base.dat");
        ::chmod("shop", 0755);
        QCOMPARE(place.found(), Found::File);
        QVERIFY(!place.folderSyncable());
    }

    // Root passes every permission check: the cases run once more as nobody.
    void asAnOrdinaryUser()
    {
        QString why;
        // In the rerun the rows of find() that need root skip themselves, while
        // folderThatCannotBeRead, skipped for root, can run. The strings must match the slots'
        // names.
        const auto run = asordinaryuser::rerunAsNobody({QStringLiteral("find"),
                                                        QStringLiteral("pathsThatNameAFolder"),
                                                        QStringLiteral("folderThatCannotBeRead")},
                                                       &why);
        if (!run)
            QSKIP(qPrintable(why));
        QVERIFY2(run->passed, run->output.constData());
        // The case only an ordinary user meets ran there, and was not skipped.
        QVERIFY2(run->output.contains("PASS   : RegisterPlaceTest::folderThatCannotBeRead()"),
                 run->output.constData());
    }
};

TOLVIK_TEST_CLASS(RegisterPlaceTest)
#include "test_RegisterPlace.moc"
