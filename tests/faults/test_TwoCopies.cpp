// Two copies of the real program on one register: the second says so and ends before its
// main window, whatever name reaches the register, before and after the first one saved,
// whatever lock each could get where a folder takes no lock file; the lock goes with a copy
// that is killed; where no lock can be had, the program starts but saves nothing.
#include "FaultHarness.h"
#include "FaultRegisters.h"
#include "ProgramCopy.h"
#include "TestMain.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace faults;

namespace {

const QString kInUse = QStringLiteral("message Tolvik|База уже открыта в другой копии программы");
const QString kNoRegister = QStringLiteral("message Tolvik|") + kOpenFailed;
const QString kNotSaved = QStringLiteral("message Tolvik|") + kSaveFailed;
const QString kMainWindow = QStringLiteral("window TForm1");
const QString kSaved = QStringLiteral("done N9");

constexpr uid_t kNobody = 65534;
// A second ordinary user, and a group that it shares with nobody.
constexpr uid_t kMember = 65533;
constexpr gid_t kShopGroup = 65532;
const QStringList kAsNobody = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups")};

struct Program
{
    QString path = QStringLiteral(TOLVIK_PROGRAM);
    QString plugins = QStringLiteral(ANSWERER_PLUGINS);
};

// A copy of the program that runs the menu commands named once its main window is shown.
class Copy : public ProgramCopy
{
public:
    explicit Copy(const QString &folder, const QString &commands = QString(),
                  const Program &program = Program(), bool asNobody = false)
        : Copy(folder, commands, program, asNobody ? kAsNobody : QStringList())
    {
    }
    // As the user that setpriv's arguments make, where there are any.
    Copy(const QString &folder, const QString &commands, const Program &program,
         const QStringList &asUser)
        : ProgramCopy(folder, settings(commands, program, asUser))
    {
    }

    // The lines the answerer printed until the copy showed its main window or ended: what
    // its start-up came to.
    QStringList startUp() { return linesUntil(kMainWindow); }

private:
    static CopySettings settings(const QString &commands, const Program &program,
                                 const QStringList &asUser)
    {
        CopySettings settings;
        settings.program = program.path;
        settings.plugins = program.plugins;
        settings.commands = commands;
        settings.asUser = asUser;
        return settings;
    }
};

// The second copy was refused: it said so, showed no main window and ended with 1.
void verifyRefused(Copy &second)
{
    QCOMPARE(second.startUp(), QStringList {kInUse});
    QVERIFY(second.endsWithin(30000));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 1);
}

// A copy of the program and the answerer in `top`, that any user may run: the build folder
// may be closed to others. Empty paths when it could not be made.
Program programForAnyone(const QTemporaryDir &top)
{
    const Program built;
    Program copy;
    const QDir in(top.path());
    const QString plugin = QStringLiteral("/generic/libtolvik_answerer.so");
    if (::chmod(QFile::encodeName(top.path()).constData(), 0755) != 0
        || !in.mkpath(QStringLiteral("plugins/generic"))
        || !QFile::copy(built.path, in.filePath(QStringLiteral("tolvik")))
        || !QFile::copy(built.plugins + plugin, in.filePath(QStringLiteral("plugins")) + plugin))
        return {QString(), QString()};
    return {in.filePath(QStringLiteral("tolvik")), in.filePath(QStringLiteral("plugins"))};
}

// Whether files can be given the ids the cases use: a container may map only some.
bool idsUsable(const QTemporaryDir &top)
{
    const QByteArray probe = QFile::encodeName(top.filePath(QStringLiteral("probe")));
    const bool made = QFile(QFile::decodeName(probe)).open(QIODevice::WriteOnly);
    const bool given = made && ::chown(probe.constData(), kMember, kShopGroup) == 0
        && ::chown(probe.constData(), kNobody, kNobody) == 0;
    ::unlink(probe.constData());
    return given;
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                  | QDir::System);
}

} // namespace

class TwoCopiesTest : public QObject
{
    Q_OBJECT
private slots:
    void secondCopy_data()
    {
        QTest::addColumn<QString>("first"); // the copies' working folders
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("firstSaves");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("registerFile"); // where the registers' names lead
        const QString shop = QStringLiteral("shop/base.dat");
        QTest::newRow("same folder") << "shop"
                                     << "shop" << false << true << shop;
        QTest::newRow("same folder through a link") << "shop"
                                                    << "link" << false << true << shop;
        QTest::newRow("same folder by another path") << "shop"
                                                     << "shop/inner/.." << false << true << shop;
        QTest::newRow("another folder") << "shop"
                                        << "shop/inner" << false << false << shop;
        QTest::newRow("a link to the register in another folder")
            << "shop"
            << "till" << false << true << shop;
        QTest::newRow("two links to one register")
            << "a"
            << "b" << false << true << QStringLiteral("data/reg.dat");
        QTest::newRow("after the first one saved") << "shop"
                                                   << "shop" << true << true << shop;
        QTest::newRow("after the first one saved, through a link")
            << "till"
            << "shop" << true << true << shop;
        QTest::newRow("after the first one saved, two links")
            << "a"
            << "b" << true << true << QStringLiteral("data/reg.dat");
    }
    void secondCopy()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, firstSaves);
        QFETCH(bool, refused);
        QFETCH(QString, registerFile);
        QTemporaryDir top;
        const QDir in(top.path());
        for (const char *folder : {"shop/inner", "till", "a", "b", "data"})
            QVERIFY(in.mkpath(QString::fromLatin1(folder)));
        QVERIFY(
            QFile::link(in.filePath(QStringLiteral("shop")), in.filePath(QStringLiteral("link"))));
        // Links to registers that do not exist yet: the first save makes them.
        QVERIFY(QFile::link(QStringLiteral("../shop/base.dat"),
                            in.filePath(QStringLiteral("till/base.dat"))));
        QVERIFY(QFile::link(QStringLiteral("../data/reg.dat"),
                            in.filePath(QStringLiteral("a/base.dat"))));
        QVERIFY(QFile::link(QStringLiteral("../data/reg.dat"),
                            in.filePath(QStringLiteral("b/base.dat"))));

        // Without base.dat, a copy that read the register would say so first.
        Copy one(in.filePath(first), firstSaves ? QStringLiteral("N9") : QString());
        if (firstSaves)
            QCOMPARE(one.linesUntil(kSaved), (QStringList {kNoRegister, kMainWindow, kSaved}));
        else
            QCOMPARE(one.startUp(), (QStringList {kNoRegister, kMainWindow}));

        Copy other(in.filePath(second));
        if (refused)
            verifyRefused(other);
        else
            QCOMPARE(other.startUp(), (QStringList {kNoRegister, kMainWindow}));
        // The first copy goes on; only its save made a register.
        QCOMPARE(one.process().state(), QProcess::Running);
        QCOMPARE(QFileInfo(in.filePath(registerFile)).isFile(), firstSaves);
        QVERIFY(!QFile::exists(in.filePath(QStringLiteral("shop/inner/base.dat"))));
    }

    // The kernel drops the lock of a killed copy: its lock file is left, but nothing a new
    // copy must recognise as stale.
    void killedCopyLeavesNoLock()
    {
        QTemporaryDir shop;
        {
            Copy first(shop.path());
            QCOMPARE(first.startUp(), (QStringList {kNoRegister, kMainWindow}));
            ::kill(pid_t(first.process().processId()), SIGKILL);
            QVERIFY(first.endsWithin(30000));
            QCOMPARE(first.process().exitStatus(), QProcess::CrashExit);
        }
        QCOMPARE(namesIn(shop.path()), QStringList {QStringLiteral(".base.dat.lock")});
        Copy next(shop.path());
        QCOMPARE(next.startUp(), (QStringList {kNoRegister, kMainWindow}));
    }

    // As an ordinary user, in folders that may not be read: one the user may write (0300)
    // still takes the lock file; one the user may only pass through (0100) takes no lock,
    // and there the program starts but refuses to save, saying why.
    void folderThatCannotBeRead_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0300") << 0300;
        QTest::newRow("0100") << 0100;
    }
    void folderThatCannotBeRead()
    {
        QFETCH(int, mode);
        FAULTS_REQUIRE_ROOT();
        FAULTS_REQUIRE_TOOL("setpriv");
        QTemporaryDir top;
        const QDir in(top.path());
        const Program program = programForAnyone(top);
        QVERIFY(!program.path.isEmpty());
        const QString shop = in.filePath(QStringLiteral("shop"));
        const QByteArray shopName = QFile::encodeName(shop);
        QVERIFY(in.mkdir(QStringLiteral("shop")));
        QVERIFY(::chown(shopName.constData(), kNobody, kNobody) == 0);

        if (mode == 0100) {
            // A register the user may write, in a folder that takes no lock file.
            const QByteArray registerName = shopName + "/base.dat";
            QVERIFY(QFile(QFile::decodeName(registerName)).open(QIODevice::WriteOnly));
            QVERIFY(::chown(registerName.constData(), kNobody, kNobody) == 0);
        }
        QVERIFY(::chmod(shopName.constData(), mode_t(mode)) == 0);
        const Undo reopen([shopName] { ::chmod(shopName.constData(), 0700); });

        if (mode == 0300) {
            Copy one(shop, QString(), program, true);
            QCOMPARE(one.startUp(), (QStringList {kNoRegister, kMainWindow}));
            Copy other(shop, QString(), program, true);
            verifyRefused(other);
            return;
        }
        Copy one(shop, QStringLiteral("N9"), program, true);
        QCOMPARE(one.linesUntil(kSaved), (QStringList {kMainWindow, kNotSaved, kSaved}));
        const QString why = QString::fromLocal8Bit(one.process().readAllStandardError());
        QVERIFY2(why.contains(QStringLiteral("Tolvik: база «base.dat» не заблокирована"))
                     && why.contains(QStringLiteral("сохранение базы запрещено")),
                 qPrintable(why));
    }

    // Folders where some holder can make no lock file: its owner's 0555 one, and a 0530 one
    // that its owner may read but not write and a member of its group may write but not read.
    // Each pair meets, whichever locks each could get: the program of the folder's owner and
    // root's program or restore, which can make the lock file; the owner and a group member.
    void holdersWhereNoLockFileCanBeMade_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<QString>("first"); // "owner" or "member"
        QTest::addColumn<QString>("second"); // "root", "restore", "owner" or "member"
        QTest::newRow("0555, then root's program") << 0555 << "owner"
                                                   << "root";
        QTest::newRow("0555, then root's restore") << 0555 << "owner"
                                                   << "restore";
        QTest::newRow("0530, owner first") << 0530 << "owner"
                                           << "member";
        QTest::newRow("0530, group member first") << 0530 << "member"
                                                  << "owner";
        QTest::newRow("0530, owner, then root's restore") << 0530 << "owner"
                                                          << "restore";
    }
    void holdersWhereNoLockFileCanBeMade()
    {
        QFETCH(int, folderMode);
        QFETCH(QString, first);
        QFETCH(QString, second);
        FAULTS_REQUIRE_ROOT();
        FAULTS_REQUIRE_TOOL("setpriv");
        QTemporaryDir top;
        if (!idsUsable(top))
            QSKIP("the ids of the cases cannot be given here");
        const QDir in(top.path());
        const Program program = programForAnyone(top);
        QVERIFY(!program.path.isEmpty());
        const QString shop = in.filePath(QStringLiteral("shop"));
        const QByteArray shopName = QFile::encodeName(shop);
        const QByteArray registerName = shopName + "/base.dat";
        const QByteArray before = registerBytes(2);
        QVERIFY(in.mkdir(QStringLiteral("shop")));
        QVERIFY(testsupport::writeFile(QFile::decodeName(registerName), before));
        QVERIFY(::chown(registerName.constData(), kNobody, kShopGroup) == 0);
        QVERIFY(::chmod(registerName.constData(), 0660) == 0);
        QVERIFY(::chown(shopName.constData(), kNobody, kShopGroup) == 0);
        QVERIFY(::chmod(shopName.constData(), mode_t(folderMode)) == 0);
        const QString copy = in.filePath(QStringLiteral("copy.dat"));
        QVERIFY(testsupport::writeFile(copy, registerBytes(1)));

        const auto user = [](const QString &who) {
            if (who == u"owner")
                return kAsNobody;
            return QStringList {QStringLiteral("--reuid=%1").arg(kMember),
                                QStringLiteral("--regid=%1").arg(kMember),
                                QStringLiteral("--groups=%1").arg(kShopGroup)};
        };
        Copy one(shop, QString(), program, user(first));
        QCOMPARE(one.startUp(), QStringList {kMainWindow});
        if (second == u"restore") {
            QProcess restore;
            restore.setWorkingDirectory(shop);
            restore.start(QStringLiteral(TOLVIK_REGISTER),
                          {QStringLiteral("restore"), copy, QStringLiteral("base.dat")});
            QVERIFY(restore.waitForFinished(30000));
            QCOMPARE(restore.exitCode(), 2);
            const QString said = QString::fromUtf8(restore.readAllStandardError());
            QVERIFY2(said.contains(QStringLiteral("открыта в программе Tolvik")), qPrintable(said));
        } else {
            Copy other(shop, QString(), program, second == u"root" ? QStringList() : user(second));
            verifyRefused(other);
        }
        QCOMPARE(one.process().state(), QProcess::Running);
        QCOMPARE(testsupport::readFile(QFile::decodeName(registerName)), before);
    }

    // A register that two users may write: the one who cannot write the other's lock file
    // still meets that user's lock, whoever starts first.
    void copyOfAnotherUser_data()
    {
        QTest::addColumn<bool>("rootFirst");
        QTest::newRow("root first") << true;
        QTest::newRow("ordinary user first") << false;
    }
    void copyOfAnotherUser()
    {
        QFETCH(bool, rootFirst);
        FAULTS_REQUIRE_ROOT();
        FAULTS_REQUIRE_TOOL("setpriv");
        QTemporaryDir top;
        const QDir in(top.path());
        const Program program = programForAnyone(top);
        QVERIFY(!program.path.isEmpty());
        const QString shop = in.filePath(QStringLiteral("shop"));
        QVERIFY(in.mkdir(QStringLiteral("shop")));
        const QByteArray shopName = QFile::encodeName(shop);
        QVERIFY(QFile(shop + QStringLiteral("/base.dat")).open(QIODevice::WriteOnly));
        QVERIFY(::chmod((shopName + "/base.dat").constData(), 0666) == 0);
        // The lock file that root's copy makes is root's and the others may only read it.
        QVERIFY(QFile(shop + QStringLiteral("/.base.dat.lock")).open(QIODevice::WriteOnly));
        QVERIFY(::chmod((shopName + "/.base.dat.lock").constData(), 0644) == 0);
        QVERIFY(::chmod(shopName.constData(), 0777) == 0);

        Copy one(shop, QString(), program, !rootFirst);
        QCOMPARE(one.startUp(), QStringList {kMainWindow});
        Copy other(shop, QString(), program, rootFirst);
        verifyRefused(other);
    }
};

TOLVIK_TEST_CLASS(TwoCopiesTest)
#include "test_TwoCopies.moc"
