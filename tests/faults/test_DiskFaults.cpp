// A full disk, and registers that cannot be written even by root: the stored register
// stays as it was and every failed operation is reported.
#include "FaultHarness.h"
#include "FaultRegisters.h"
#include "TestMain.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace faults;

namespace {

constexpr int kTickets = 100; // 92,400 bytes: a second copy does not fit into 160 KiB

// Inside a mount namespace of its own (gone when the shell ends, with every mount in it):
// a small tmpfs as the working folder, holding the register from $2 (with a second name
// when $4 is "linked", so that a save writes it in place); the driver runs there and what
// it leaves is copied back to $2.
const QString kSmallDisk = QStringLiteral(R"(set -e
disk=$1 out=$2 size=$3 names=$4
shift 4
mount -t tmpfs -o size="$size",mode=0755 tolvik-small-disk "$disk"
cp "$out/base.dat" "$disk/base.dat"
cd "$disk"
if [ "$names" = linked ]; then ln base.dat other.dat; fi
"$@"
cp base.dat "$out/after.dat"
ls -A > "$out/listing"
)");

// The working folder bound onto itself read-only, in a namespace of its own.
const QString kReadOnlyFolder = QStringLiteral(R"(set -e
folder=$1
shift
mount --bind "$folder" "$folder"
mount -o remount,bind,ro "$folder"
cd "$folder"
"$@"
)");

} // namespace

class DiskFaultTest : public QObject
{
    Q_OBJECT
private slots:
    void diskFull_data()
    {
        QTest::addColumn<int>("tickets");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("room for one copy") << kTickets << "160k" << false << false;
        QTest::newRow("room for two") << kTickets << "512k" << false << true;
        // 97 tickets fill 22 pages of 4 KiB, 98 need 23: in place, the longer register finds
        // no room for its last page.
        QTest::newRow("in place, room for the old register only") << 97 << "88k" << true << false;
        QTest::newRow("in place, room for the new one") << 97 << "92k" << true << true;
    }
    void diskFull()
    {
        FAULTS_REQUIRE_ROOT();
        FAULTS_REQUIRE_TOOL("unshare");
        QFETCH(int, tickets);
        QFETCH(QString, size);
        QFETCH(bool, inPlace);
        QFETCH(bool, replaced);
        Scene scene;
        const QByteArray before = registerBytes(tickets);
        QVERIFY(scene.writeRegister(before));
        QVERIFY(QDir(scene.path()).mkdir(QStringLiteral("disk")));

        const DriverRun run = scene.run(
            {QStringLiteral("load-change-save")},
            {QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--propagation"),
             QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"), kSmallDisk,
             QStringLiteral("sh"), scene.path() + QStringLiteral("/disk"), scene.path(), size,
             inPlace ? QStringLiteral("linked") : QStringLiteral("single")});

        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics));
        QCOMPARE(run.messages, replaced ? QStringList() : QStringList {kSaveFailed});
        QVERIFY(testsupport::readFile(scene.path() + QStringLiteral("/after.dat"))
                == (replaced ? registerBytes(tickets + 1) : before));
        QCOMPARE(testsupport::readFile(scene.path() + QStringLiteral("/listing")),
                 QByteArray(inPlace ? "base.dat\nother.dat\n" : "base.dat\n"));
        // The small disk was only ever seen inside the namespace.
        QVERIFY(QDir(scene.path() + QStringLiteral("/disk")).isEmpty());
    }

    // Permission bits do not stop root; these do. Open reports the failure, every save
    // reports its own, and the register is not touched.
    void cannotWrite_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("immutable file") << "chattr";
        QTest::newRow("read-only mount") << "mount";
        QTest::newRow("unprivileged user") << "setpriv";
    }
    void cannotWrite()
    {
        FAULTS_REQUIRE_ROOT();
        QFETCH(QString, how);
        Scene scene;
        const QByteArray before = registerBytes(kTickets);
        QVERIFY(scene.writeRegister(before));

        QStringList wrapper;
        QString driver = driverPath();
        std::function<void()> undo;
        QTemporaryDir driverFolder; // a copy of the driver that any user may run
        if (how == u"chattr") {
            FAULTS_REQUIRE_TOOL("chattr");
            QString output;
            const bool set = runCommand(QStringLiteral("chattr"),
                                        {QStringLiteral("+i"), scene.registerPath()}, &output);
            FAULTS_REQUIRE(set, "the file system holds no immutable flag");
            undo = [&scene] {
                runCommand(QStringLiteral("chattr"), {QStringLiteral("-i"), scene.registerPath()});
            };
        } else if (how == u"mount") {
            FAULTS_REQUIRE_TOOL("unshare");
            wrapper = QStringList {
                QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--propagation"),
                QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                kReadOnlyFolder,           QStringLiteral("sh"), scene.path()};
        } else {
            FAULTS_REQUIRE_TOOL("setpriv");
            // The build folder may be closed to other users; a copy in the open is not.
            const QString driverCopy = driverFolder.filePath(QStringLiteral("fault_driver"));
            QVERIFY(QFile::copy(driverPath(), driverCopy));
            QVERIFY(QFile::setPermissions(driverFolder.path(),
                                          QFile::permissions(driverFolder.path()) | QFile::ExeOther
                                              | QFile::ReadOther));
            wrapper
                = QStringList {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                               QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
            driver = driverCopy;
        }
        const Undo undoFlag(undo);

        const DriverRun run = scene.run({QStringLiteral("load-change-save"), QStringLiteral("3")},
                                        wrapper, {}, driver);

        QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.diagnostics));
        QCOMPARE(run.messages, (QStringList {kOpenFailed, kSaveFailed, kSaveFailed, kSaveFailed}));
        QVERIFY(scene.registerBytes() == before);
        QCOMPARE(scene.leftovers(), QStringList());
    }
};

TOLVIK_TEST_CLASS(DiskFaultTest)
#include "test_DiskFaults.moc"
