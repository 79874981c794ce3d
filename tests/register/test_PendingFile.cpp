// The pending new file under the register's saves and every file tolvik-register writes: what
// it keeps of the file it replaces, that its final name only ever holds a whole file, and that
// nothing is left when it is not committed.
#include "AsOrdinaryUser.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/PendingFile.h"
#include "register/RegisterPlace.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using tickets::PendingFile;
using tickets::RegisterPlace;

namespace {

const QByteArray kOld = "old contents";
const QByteArray kNew = "new contents";
const QByteArray kPendingName = "base.dat.tolvik-new";

// A default ACL in the kernel's form: the owner, user 1000, the group, the mask and others.
QByteArray aclEntry(quint16 tag, quint16 permissions, quint32 id = 0xffffffff)
{
    QByteArray entry(8, '\0');
    qToLittleEndian(tag, entry.data());
    qToLittleEndian(permissions, entry.data() + 2);
    qToLittleEndian(id, entry.data() + 4);
    return entry;
}
const QByteArray kDefaultAcl = [] {
    QByteArray acl(4, '\0');
    qToLittleEndian(quint32(2), acl.data());
    return acl + aclEntry(0x01, 6) + aclEntry(0x02, 6, 1000) + aclEntry(0x04, 4) + aclEntry(0x10, 6)
        + aclEntry(0x20, 4);
}();

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

ino_t inodeOf(const char *path)
{
    struct stat status = {};
    return ::lstat(path, &status) == 0 ? status.st_ino : 0;
}

// The pending file for shop/base.dat, waiting under a hidden name or the program's fixed one.
struct Pending
{
    explicit Pending(bool fixedName)
        : place(RegisterPlace::find("shop", "base.dat"))
        , file(place)
    {
        if (fixedName)
            file.setPendingName(kPendingName);
    }
    RegisterPlace place;
    PendingFile file;
};

void makeShop()
{
    QVERIFY(QDir().mkdir(QStringLiteral("shop")));
    QVERIFY(testsupport::writeFile(QStringLiteral("shop/base.dat"), kOld));
}

// Replaces shop/base.dat with kNew through a pending file that keeps what the old file is:
// found at its place (tolvik-register), or handed over open (the program's save, which has
// its register open; the file cannot then be one the user may not read).
void replaceShopRegister(bool byPlace)
{
    Pending pending(!byPlace);
    const int old = byPlace ? -1 : ::open("shop/base.dat", O_RDONLY | O_CLOEXEC);
    QVERIFY(old >= 0 || byPlace);
    const auto closeOld = qScopeGuard([old] {
        if (old >= 0)
            ::close(old);
    });
    QVERIFY(pending.file.open(0600));
    QVERIFY(pending.file.write(kNew));
    QVERIFY(byPlace ? pending.file.keepFileAt(pending.place) : pending.file.keepFileOf(old));
    QCOMPARE(pending.file.commitReplace(), PendingFile::Replaced::Done);
}

void addNamingColumn()
{
    QTest::addColumn<bool>("fixedName");
}

} // namespace

class PendingFileTest : public QObject
{
    Q_OBJECT

private slots:
    // The file that takes another's place is the same file to its users: owner, group,
    // extended attributes and every mode bit, whether the old file is handed over open (the
    // program's save) or found at its place (tolvik-register).
    void keepsWhatItReplaces_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("byPlace");
        for (const int mode : {0640, 0604, 02664, 04644, 01644}) {
            const QByteArray octal = '0' + QByteArray::number(mode, 8);
            QTest::newRow(octal + ", open file") << mode << false;
            QTest::newRow(octal + ", by place") << mode << true;
        }
        // Files their owner may write but not read (tolvik-register's --output): only their
        // place can tell what they are.
        QTest::newRow("04200, by place") << 04200 << true;
        QTest::newRow("02620, by place") << 02620 << true;
    }
    void keepsWhatItReplaces()
    {
        QFETCH(int, mode);
        QFETCH(bool, byPlace);
        testsupport::WorkingFolder folder;
        makeShop();
        const bool attributes = ::setxattr("shop/base.dat", "user.shop", "kassa", 5, 0) == 0;
        QVERIFY(::chmod("shop/base.dat", mode_t(mode)) == 0);
        struct stat before;
        QVERIFY(::stat("shop/base.dat", &before) == 0);
        if ((before.st_mode & 07777) != mode_t(mode))
            QSKIP("the system does not let this user set that mode");

        replaceShopRegister(byPlace);
        if (QTest::currentTestFailed())
            return;
        struct stat after;
        QVERIFY(::stat("shop/base.dat", &after) == 0);
        QVERIFY(after.st_ino != before.st_ino);
        QCOMPARE(after.st_mode & 07777, mode_t(mode));
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        // What this user may not read is read back once it may, with the mode checked.
        const bool readable = ::access("shop/base.dat", R_OK) == 0;
        if (!readable)
            QVERIFY(::chmod("shop/base.dat", after.st_mode | S_IRUSR) == 0);
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kNew);
        if (attributes && readable) {
            char value[16] = {};
            QCOMPARE(::getxattr("shop/base.dat", "user.shop", value, sizeof value), ssize_t(5));
            QCOMPARE(QByteArray(value), QByteArray("kassa"));
        }
        QCOMPARE(namesIn(QStringLiteral("shop")), QStringList {QStringLiteral("base.dat")});
    }

    // A new file in a folder with a default ACL is born with that ACL; the file it replaces had
    // none, and so the replacement has none either, whether the old file is handed over open or
    // found at its place.
    void noAclTakenFromTheFolder_data()
    {
        QTest::addColumn<bool>("byPlace");
        QTest::newRow("open file") << false;
        QTest::newRow("by place") << true;
    }
    void noAclTakenFromTheFolder()
    {
        QFETCH(bool, byPlace);
        testsupport::WorkingFolder folder;
        makeShop();
        if (::setxattr("shop", "system.posix_acl_default", kDefaultAcl.constData(),
                       std::size_t(kDefaultAcl.size()), 0)
            != 0)
            QSKIP(qPrintable(QStringLiteral("this file system takes no default ACL: ")
                             + qt_error_string(errno)));
        QCOMPARE(::getxattr("shop/base.dat", "system.posix_acl_access", nullptr, 0), ssize_t(-1));
        {
            // What the folder gives every new file.
            const int probe = ::open("shop/probe", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            QVERIFY(probe >= 0);
            ::close(probe);
            const bool inherited
                = ::getxattr("shop/probe", "system.posix_acl_access", nullptr, 0) > 0;
            QVERIFY(::unlink("shop/probe") == 0);
            if (!inherited)
                QSKIP("new files here do not take the folder's default ACL");
        }

        replaceShopRegister(byPlace);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kNew);
        errno = 0;
        QCOMPARE(::getxattr("shop/base.dat", "system.posix_acl_access", nullptr, 0), ssize_t(-1));
        QCOMPARE(errno, ENODATA);
    }

    // A file that is not committed leaves no name behind, at whatever step it stopped.
    void nothingLeftUncommitted_data()
    {
        QTest::addColumn<bool>("fixedName");
        QTest::addColumn<int>("steps"); // 1 opened, 2 written, 3 refused a taken final name
        for (const bool fixedName : {false, true}) {
            const QByteArray naming = fixedName ? "fixed name, " : "hidden name, ";
            QTest::newRow(naming + "opened") << fixedName << 1;
            QTest::newRow(naming + "written") << fixedName << 2;
            QTest::newRow(naming + "final name taken") << fixedName << 3;
        }
    }
    void nothingLeftUncommitted()
    {
        QFETCH(bool, fixedName);
        QFETCH(int, steps);
        testsupport::WorkingFolder folder;
        makeShop();
        {
            Pending pending(fixedName);
            QVERIFY(pending.file.open());
            if (steps >= 2)
                QVERIFY(pending.file.write(kNew));
            if (steps >= 3) {
                QVERIFY(!pending.file.commitNew());
                QCOMPARE(pending.file.error(), EEXIST);
            }
        }
        QCOMPARE(namesIn(QStringLiteral("shop")), QStringList {QStringLiteral("base.dat")});
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kOld);
    }

    // A new file never takes a name that is there; told so, it takes another.
    void commitNewTakesAFreeNameOnly_data()
    {
        addNamingColumn();
        QTest::newRow("hidden name") << false;
        QTest::newRow("fixed name") << true;
    }
    void commitNewTakesAFreeNameOnly()
    {
        QFETCH(bool, fixedName);
        testsupport::WorkingFolder folder;
        makeShop();
        {
            Pending pending(fixedName);
            QVERIFY(pending.file.open());
            QVERIFY(pending.file.write(kNew));
            QVERIFY(!pending.file.commitNew());
            QCOMPARE(pending.file.error(), EEXIST);
            pending.file.setFinalName("later.dat");
            QVERIFY(pending.file.commitNew());
        }
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kOld);
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/later.dat")), kNew);
        QCOMPARE(namesIn(QStringLiteral("shop")),
                 (QStringList {QStringLiteral("base.dat"), QStringLiteral("later.dat")}));
    }

    // The rename replaces a link under the final name; what it pointed at is not touched. A
    // leftover under the fixed pending name, a link included, is removed, not written through.
    void commitReplaceReplacesALink_data()
    {
        addNamingColumn();
        QTest::addColumn<bool>("leftover");
        QTest::newRow("hidden name") << false << false;
        QTest::newRow("fixed name") << true << false;
        QTest::newRow("fixed name, a link left under it") << true << true;
    }
    void commitReplaceReplacesALink()
    {
        QFETCH(bool, fixedName);
        QFETCH(bool, leftover);
        testsupport::WorkingFolder folder;
        makeShop();
        QVERIFY(QFile::rename(QStringLiteral("shop/base.dat"), QStringLiteral("target.dat")));
        QVERIFY(::symlink("../target.dat", "shop/base.dat") == 0);
        if (leftover)
            QVERIFY(::symlink("../target.dat", "shop/" + kPendingName) == 0);
        {
            // The name in its folder, not where the link leads.
            PendingFile pending("shop", "base.dat");
            if (fixedName)
                pending.setPendingName(kPendingName);
            QVERIFY(pending.open());
            QVERIFY(pending.write(kNew));
            QCOMPARE(pending.commitReplace(), PendingFile::Replaced::Done);
        }
        struct stat status;
        QVERIFY(::lstat("shop/base.dat", &status) == 0 && S_ISREG(status.st_mode));
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kNew);
        QCOMPARE(testsupport::readFile(QStringLiteral("target.dat")), kOld);
        QCOMPARE(namesIn(QStringLiteral("shop")), QStringList {QStringLiteral("base.dat")});
    }

    // A folder that may be written but not read cannot be synced: the new file is in place,
    // and the caller hears that it may not survive a power cut.
    void unreadableFolderIsUnsynced()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every folder; rerun as nobody below");
        testsupport::WorkingFolder folder;
        makeShop();
        QVERIFY(::chmod("shop", 0300) == 0);
        const auto readable = qScopeGuard([] { ::chmod("shop", 0700); });
        {
            Pending pending(false);
            QVERIFY(!pending.place.folderSyncable());
            QVERIFY(pending.file.open());
            QVERIFY(pending.file.write(kNew));
            QCOMPARE(pending.file.commitReplace(), PendingFile::Replaced::Unsynced);
        }
        QVERIFY(::chmod("shop", 0700) == 0);
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kNew);
        QCOMPARE(namesIn(QStringLiteral("shop")), QStringList {QStringLiteral("base.dat")});
    }

    // Root passes every permission check: the rules once more as nobody.
    void asAnOrdinaryUser()
    {
        VERIFY_AS_NOBODY(
            QStringLiteral("keepsWhatItReplaces"), QStringLiteral("noAclTakenFromTheFolder"),
            QStringLiteral("nothingLeftUncommitted"), QStringLiteral("commitNewTakesAFreeNameOnly"),
            QStringLiteral("commitReplaceReplacesALink"),
            QStringLiteral("unreadableFolderIsUnsynced"));
    }
};

TOLVIK_TEST_CLASS(PendingFileTest)
#include "test_PendingFile.moc"
