// A save killed at any moment leaves one whole register, the one before or the one after,
// and the program cleans up after itself at its next start.
#include "FaultHarness.h"
#include "FaultRegisters.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/TicketRecord.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <QtEndian>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace faults;

namespace {

// Registers of 1.4 to 4.2 MB: a save takes long enough that most kills land inside one.
constexpr int kFewest = 1500;
constexpr int kMost = 4500;
constexpr int kKills = 300;
const QString kPending = QStringLiteral("base.dat.tolvik-new");

nlink_t linksOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_nlink : 0;
}

// What a kill can leave of a save in place: the new register, or the old one, or, when the
// kill came inside the one write call, the new register's first bytes over the old one's.
// The new register is told by the counter of its first record, the old one by that of the
// last record; a write that went past the old end leaves a prefix of the new register cut at
// a page, with nothing of the old one after it.
bool isRegisterOrTornOverwrite(const QByteArray &bytes, bool *torn)
{
    *torn = false;
    if (isRegisterOfSomeSize(bytes))
        return true;
    const auto ticketsBy = [&bytes](qsizetype record) {
        return qFromLittleEndian<qint32>(bytes.constData() + record * tickets::kRecordSize
                                         + tickets::kCounterOffset)
            - 1;
    };
    if (bytes.size() < tickets::kRecordSize)
        return false;
    const QByteArray newer = registerBytes(ticketsBy(0));
    qsizetype same = 0;
    while (same < bytes.size() && same < newer.size() && bytes[same] == newer[same])
        ++same;
    *torn = true;
    if (same == bytes.size())
        return same % 4096 == 0;
    if (bytes.size() % tickets::kRecordSize != 0)
        return false;
    const QByteArray older = registerBytes(ticketsBy(bytes.size() / tickets::kRecordSize - 1));
    return older.size() == bytes.size() && bytes.mid(same) == older.mid(same);
}

} // namespace

class KilledSaveTest : public QObject
{
    Q_OBJECT
private slots:
    void killedAtRandomMoments_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("new file renamed over the old") << false;
        QTest::newRow("in place") << true;
    }
    // The driver saves registers of changing sizes over and over; each run is killed with
    // SIGKILL after a random time. Every time, base.dat is one of the registers it saved; in
    // place, a kill inside the write call itself can leave the new register's first part
    // over the old one.
    void killedAtRandomMoments()
    {
        QFETCH(bool, inPlace);
        Scene scene;
        // The kills fall within two runs of a start and a save after the driver says its
        // saves begin, so that they land in a save whatever the speed of the build, of the
        // disk and of the other tests running beside this one.
        QVERIFY(scene.writeRegister(registerBytes(kMost)));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(scene.run({QStringLiteral("load-change-save")}).messages.isEmpty());
        const qint64 oneRun = qMax<qint64>(timer.nsecsElapsed() / 1000, 5000);
        QVERIFY(scene.writeRegister(registerBytes(kFewest)));
        if (inPlace)
            QVERIFY(scene.linkRegisterElsewhere());
        QRandomGenerator random(20090305);
        int changed = 0, pendingLeft = 0, torn = 0;
        int previous = kFewest;
        for (int kill = 0; kill < kKills; ++kill) {
            QProcess driver;
            driver.setWorkingDirectory(scene.path());
            driver.start(driverPath(),
                         {QStringLiteral("save-forever"), QString::number(kFewest),
                          QString::number(kMost), QString::number(kill)});
            QVERIFY(driver.waitForStarted());
            QVERIFY(driver.waitForReadyRead(30000));
            QThread::usleep(random.bounded(oneRun / 4, 2 * oneRun));
            ::kill(pid_t(driver.processId()), SIGKILL);
            QVERIFY(driver.waitForFinished());
            QCOMPARE(driver.exitStatus(), QProcess::CrashExit);

            int tickets = 0;
            const QByteArray bytes = scene.registerBytes();
            const QString what = QStringLiteral("kill %1: %2 bytes").arg(kill).arg(bytes.size());
            if (inPlace) {
                QCOMPARE(linksOf(scene.registerPath()), nlink_t(2));
                bool tornHere = false;
                QVERIFY2(isRegisterOrTornOverwrite(bytes, &tornHere), qPrintable(what));
                torn += tornHere;
                if (tornHere) {
                    // Every record of it is whole, so the program still reads it.
                    QVERIFY(scene.run({QStringLiteral("open")}).messages.isEmpty());
                    QVERIFY(scene.writeRegister(registerBytes(kFewest)));
                    continue;
                }
            }
            QVERIFY2(isRegisterOfSomeSize(bytes, &tickets), qPrintable(what));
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
              "pending register, which the next start removed; %d tore a write in place",
              kKills, changed, pendingLeft, torn);
        QVERIFY2(changed > kKills / 4, "the kills should land while the driver saves");
    }

    // Killed on entering each system call of a save, in turn.
    void killedAtEachStep_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QString>("syscall");
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("pendingLeft");
        QTest::newRow("first write") << false << "write"
                                     << "first" << false << false;
        QTest::newRow("a middle write") << false << "write"
                                        << "middle" << false << false;
        QTest::newRow("last write") << false << "write"
                                    << "last" << false << false;
        QTest::newRow("new file's sync") << false << "fsync"
                                         << "1" << false << false;
        QTest::newRow("naming the new register") << false << "linkat"
                                                 << "1" << false << false;
        QTest::newRow("rename over the old one") << false << "rename,renameat,renameat2"
                                                 << "1" << false << true;
        QTest::newRow("folder sync") << false << "fsync"
                                     << "2" << true << false;
        // In place, with a register that ends in two records without a ticket: the new one
        // is shorter, so the file is shortened after the write.
        QTest::newRow("in place: the write") << true << "write"
                                             << "first" << false << false;
        QTest::newRow("in place: shortening") << true << "ftruncate"
                                              << "1" << true << false;
        QTest::newRow("in place: the sync") << true << "fdatasync"
                                            << "1" << true << false;
    }
    void killedAtEachStep()
    {
        FAULTS_REQUIRE_TOOL("strace");
        QFETCH(bool, inPlace);
        QFETCH(QString, syscall);
        QFETCH(QString, which);
        QFETCH(bool, replaced);
        QFETCH(bool, pendingLeft);
        constexpr int tickets = 1200; // three writes or more
        Scene scene;
        const QByteArray blank(2 * tickets::kRecordSize, '\0');
        const QByteArray before = registerBytes(tickets) + (inPlace ? blank : QByteArray());
        QVERIFY(scene.writeRegister(before));
        if (inPlace)
            QVERIFY(scene.linkRegisterElsewhere());
        QByteArray after = registerBytes(tickets + 1);
        // Killed before the file is shortened, the old register's last bytes are still there.
        if (syscall == u"ftruncate")
            after += before.mid(after.size());
        // The register's own writes, told apart from those of a sanitized build.
        if (which.toInt() == 0) {
            const QList<int> writes = registerWrites(scene, before);
            QVERIFY2(!writes.isEmpty(), "no write of the register");
            which = QString::number(which == u"first"        ? writes.first()
                                        : which == u"middle" ? writes[writes.size() / 2]
                                                             : writes.last());
            QVERIFY(scene.writeRegister(before));
        }

        const DriverRun run
            = scene.run({QStringLiteral("load-change-save")},
                        {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-o"),
                         QStringLiteral("/dev/null"), QStringLiteral("-e"),
                         QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(syscall, which)});
        QVERIFY2(!run.finished || run.exitCode != 0, "the driver was not killed");
        QVERIFY(run.messages.isEmpty());
        QVERIFY(scene.registerBytes() == (replaced ? after : before));
        QCOMPARE(linksOf(scene.registerPath()), nlink_t(inPlace ? 2 : 1));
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
