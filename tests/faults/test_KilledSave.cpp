// A save killed at any moment leaves one whole register, the one before or the one after,
// and the program cleans up after itself at its next start.
#include "FaultHarness.h"
#include "FaultRegisters.h"
#include "TestMain.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <csignal>

using namespace faults;

namespace {

// Registers of 1.4 to 4.2 MB: a save takes long enough that most kills land inside one.
constexpr int kFewest = 1500;
constexpr int kMost = 4500;
constexpr int kKills = 300;
const QString kPending = QStringLiteral("base.dat.tolvik-new");

} // namespace

class KilledSaveTest : public QObject
{
    Q_OBJECT
private slots:
    // The driver saves registers of changing sizes over and over; each run is killed with
    // SIGKILL after a random time. Every time, base.dat is one of the registers it saved.
    void killedAtRandomMoments()
    {
        Scene scene;
        // The kills fall from the driver's start to two full runs of a start and a save, so
        // that most land in a save whatever the speed of the build and of the disk.
        QVERIFY(scene.writeRegister(registerBytes(kMost)));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(scene.run({QStringLiteral("load-change-save")}).messages.isEmpty());
        const qint64 oneRun = qMax<qint64>(timer.nsecsElapsed() / 1000, 5000);
        QVERIFY(scene.writeRegister(registerBytes(kFewest)));
        QRandomGenerator random(20090305);
        int changed = 0, pendingLeft = 0;
        int previous = kFewest;
        for (int kill = 0; kill < kKills; ++kill) {
            QProcess driver;
            driver.setWorkingDirectory(scene.path());
            driver.start(driverPath(),
                         {QStringLiteral("save-forever"), QString::number(kFewest),
                          QString::number(kMost), QString::number(kill)});
            QVERIFY(driver.waitForStarted());
            QThread::usleep(random.bounded(oneRun / 4, 2 * oneRun));
            ::kill(pid_t(driver.processId()), SIGKILL);
            QVERIFY(driver.waitForFinished());
            QCOMPARE(driver.exitStatus(), QProcess::CrashExit);

            int tickets = 0;
            const QByteArray bytes = scene.registerBytes();
            QVERIFY2(isRegisterOfSomeSize(bytes, &tickets),
                     qPrintable(QStringLiteral("kill %1: %2 bytes").arg(kill).arg(bytes.size())));
            QVERIFY(tickets >= kFewest && tickets <= kMost);
            changed += tickets != previous;
            previous = tickets;

            // Killed between naming the new register and renaming it over the old one, the
            // program leaves the complete new one under its pending name, nothing else.
            const QStringList left = scene.leftovers();
            if (!left.isEmpty()) {
                QCOMPARE(left, QStringList {kPending});
                ++pendingLeft;
            }
            if (!left.isEmpty() || kill % 25 == 0) {
                const DriverRun start = scene.run({QStringLiteral("open")});
                QVERIFY(start.finished && start.messages.isEmpty());
                QCOMPARE(scene.leftovers(), QStringList());
            }
        }
        qInfo("%d kills; %d of them found another register than the kill before; %d left the "
              "pending register, which the next start removed",
              kKills, changed, pendingLeft);
        QVERIFY2(changed > kKills / 4, "the kills should land while the driver saves");
    }

    // Killed on entering each system call of a save, in turn.
    void killedAtEachStep_data()
    {
        QTest::addColumn<QString>("syscall");
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("pendingLeft");
        QTest::newRow("first write") << "write"
                                     << "1" << false << false;
        QTest::newRow("second write") << "write"
                                      << "2" << false << false;
        QTest::newRow("last write") << "write"
                                    << "3" << false << false;
        QTest::newRow("new file's sync") << "fsync"
                                         << "1" << false << false;
        QTest::newRow("naming the new register") << "linkat"
                                                 << "1" << false << false;
        QTest::newRow("rename over the old one") << "rename,renameat,renameat2"
                                                 << "1" << false << true;
        QTest::newRow("folder sync") << "fsync"
                                     << "2" << true << false;
    }
    void killedAtEachStep()
    {
        FAULTS_REQUIRE_TOOL("strace");
        QFETCH(QString, syscall);
        QFETCH(QString, which);
        QFETCH(bool, replaced);
        QFETCH(bool, pendingLeft);
        constexpr int tickets = 1200; // three writes or more
        Scene scene;
        const QByteArray before = registerBytes(tickets);
        QVERIFY(scene.writeRegister(before));

        const DriverRun run
            = scene.run({QStringLiteral("load-change-save")},
                        {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-o"),
                         QStringLiteral("/dev/null"), QStringLiteral("-e"),
                         QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(syscall, which)});
        QVERIFY2(!run.finished || run.exitCode != 0, "the driver was not killed");
        QVERIFY(run.messages.isEmpty());
        QVERIFY(scene.registerBytes() == (replaced ? registerBytes(tickets + 1) : before));
        QCOMPARE(scene.leftovers(), pendingLeft ? QStringList {kPending} : QStringList());
        if (pendingLeft) {
            QVERIFY(testsupport::readFile(scene.path() + u'/' + kPending)
                    == registerBytes(tickets + 1));
        }

        const DriverRun start = scene.run({QStringLiteral("open")});
        QVERIFY(start.finished && start.messages.isEmpty());
        QCOMPARE(scene.leftovers(), QStringList());
    }
};

TOLVIK_TEST_CLASS(KilledSaveTest)
#include "test_KilledSave.moc"
