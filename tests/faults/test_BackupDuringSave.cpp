// Copies taken while the register is saved in place, over and over, as the daily timer takes
// them while the program is open: every copy kept is one whole register as one save left
// it, and every run that kept none says so.
#include "FaultHarness.h"
#include "FaultRegisters.h"
#include "TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <sys/stat.h>

using namespace faults;

namespace {

// Registers of 46 KB to 370 KB: each save in place is one long write, a shortening of the
// file when it is smaller than the last, and a sync.
constexpr int kFewest = 50;
constexpr int kMost = 400;
constexpr int kBackups = 80;

struct ToolRun
{
    int exitCode = -1;
    QString err;
};

ToolRun runTool(const QStringList &arguments, const QString &folder)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.start(QStringLiteral(TOLVIK_REGISTER), arguments);
    ToolRun run;
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        return run;
    }
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

ino_t inodeOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

class BackupDuringSaveTest : public QObject
{
    Q_OBJECT
private slots:
    void copiesAreWholeRegisters()
    {
        Scene scene;
        QVERIFY(scene.isValid());
        QVERIFY(scene.writeRegister(registerBytes(kMost)));
        // A second name: a new file could not be both, so every save writes in place.
        QVERIFY(scene.linkRegisterElsewhere());
        const ino_t inode = inodeOf(scene.registerPath());

        QProcess driver;
        driver.setWorkingDirectory(scene.path());
        driver.start(driverPath(),
                     {QStringLiteral("save-forever"), QString::number(kFewest),
                      QString::number(kMost), QStringLiteral("20261224")});
        QVERIFY(driver.waitForStarted());
        const Undo stop([&driver] {
            driver.kill();
            driver.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(driver.canReadLine(), 30000);
        QCOMPARE(driver.readLine(), QByteArray("saving\n"));

        QStringList copies;
        int refused = 0;
        for (int i = 0; i < kBackups; ++i) {
            // A folder each: two copies in one second would otherwise share a name.
            const QString folder = scene.scratchFile(QStringLiteral("copies-%1").arg(i));
            QVERIFY(QDir().mkdir(folder));
            const ToolRun run
                = runTool({QStringLiteral("backup"), QStringLiteral("--to"), folder}, scene.path());
            const QStringList made = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            if (run.exitCode == 2 && run.err.contains(u"всё время записывается")) {
                QCOMPARE(made, QStringList());
                ++refused;
                continue;
            }
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            QCOMPARE(made.size(), 1);
            copies << folder + u'/' + made.first();
        }
        QCOMPARE(driver.state(), QProcess::Running);
        QCOMPARE(inodeOf(scene.registerPath()), inode);

        // The saves changed the register between copies, so the copies show the saves.
        QSet<int> sizes;
        for (const QString &copy : copies) {
            const QByteArray bytes = [&copy] {
                QFile file(copy);
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            }();
            int tickets = -1;
            QVERIFY2(isRegisterOfSomeSize(bytes, &tickets),
                     qPrintable(QStringLiteral("%1: %2 bytes, not one save's register")
                                    .arg(copy)
                                    .arg(bytes.size())));
            sizes.insert(tickets);
            const ToolRun check = runTool({QStringLiteral("check"), copy}, scene.path());
            QVERIFY2(check.exitCode == 0, qPrintable(copy + u' ' + check.err));
        }
        QVERIFY2(copies.size() > kBackups / 2,
                 qPrintable(QStringLiteral("%1 of %2 copies refused").arg(refused).arg(kBackups)));
        QVERIFY(sizes.size() > 1);
    }
};

TOLVIK_TEST_CLASS(BackupDuringSaveTest)
#include "test_BackupDuringSave.moc"
