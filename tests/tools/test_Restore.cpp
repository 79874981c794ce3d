// Restoring a backup copy: the register replaced whole with its owner and mode, the old one
// kept as a copy first; refused while the program holds the folder, and for a damaged copy.
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"
#include "register/RegisterLock.h"
#include "tools/BackupFolder.h"
#include "tools/RegisterRestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace toolfixtures;
using tools::BackupFolder;

namespace {

const QByteArray kCurrent
    = registerOf({ticket(QStringLiteral("1")), ticket(QStringLiteral("2"))}, 3);
const QByteArray kBackup = registerOf({ticket(QStringLiteral("1"))}, 2);
const QString kCopy = QStringLiteral("copies/base-2026-12-20-235900.dat");

// shop/base.dat (the register) and copies/ with one backup copy.
void makeShop()
{
    QVERIFY(QDir().mkdir(QStringLiteral("shop")));
    QVERIFY(QDir().mkdir(QStringLiteral("copies")));
    QVERIFY(testsupport::writeFile(QStringLiteral("shop/base.dat"), kCurrent));
    QVERIFY(testsupport::writeFile(kCopy, kBackup));
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class RestoreTest : public QObject
{
    Q_OBJECT

private slots:
    void restoresAndKeepsTheOldRegister()
    {
        testsupport::WorkingFolder folder;
        makeShop();
        QVERIFY(::chmod("shop/base.dat", 0640) == 0);

        const ToolRun run
            = runTool({QStringLiteral("restore"), kCopy, QStringLiteral("shop/base.dat")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kBackup);
        QCOMPARE(modeOf(QStringLiteral("shop/base.dat")), mode_t(0640));
        QCOMPARE(namesIn(QStringLiteral("shop")), QStringList {QStringLiteral("base.dat")});

        // The register as it was is its newest copy now; the restored copy, of the unmarked
        // kind that earlier versions made, is still there.
        const QStringList copies
            = BackupFolder(QStringLiteral("copies"), QStringLiteral("shop/base.dat")).copies();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(namesIn(QStringLiteral("copies")).size(), 2);
        QCOMPARE(testsupport::readFile(QStringLiteral("copies/") + copies.first()), kCurrent);
        QCOMPARE(testsupport::readFile(kCopy), kBackup);
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("Текущая база сохранена в копии «copies/%1»\n"
                                "База «shop/base.dat» восстановлена из копии «%2»\n")
                     .arg(copies.first(), kCopy));

        // Restoring the same copy again changes nothing.
        const ToolRun again
            = runTool({QStringLiteral("restore"), kCopy, QStringLiteral("shop/base.dat")});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(BackupFolder(QStringLiteral("copies"), QStringLiteral("shop/base.dat")).copies(),
                 copies);
    }

    // Root may give a file to anyone; the restored register belongs to whom it belonged.
    void keepsTheOwner()
    {
        if (::geteuid() != 0)
            QSKIP("only root can give the register another owner");
        testsupport::WorkingFolder folder;
        makeShop();
        QVERIFY(::chown("shop/base.dat", 65534, 65534) == 0);
        QCOMPARE(tools::restoreRegister(kCopy, QStringLiteral("shop/base.dat"),
                                        QDateTime(QDate(2026, 12, 24), QTime(9, 0)))
                     .status,
                 tools::RestoreOutcome::Status::Restored);
        struct stat info;
        QVERIFY(::stat("shop/base.dat", &info) == 0);
        QCOMPARE(info.st_uid, uid_t(65534));
        QCOMPARE(info.st_gid, gid_t(65534));
    }

    // A register that is a link: what it points to is replaced, and the link stays.
    void linkedRegister()
    {
        testsupport::WorkingFolder folder;
        makeShop();
        QVERIFY(QDir().mkdir(QStringLiteral("work")));
        QVERIFY(QFile::link(QStringLiteral("../shop/base.dat"), QStringLiteral("work/base.dat")));
        const ToolRun run = runTool({QStringLiteral("restore"), QStringLiteral("../") + kCopy},
                                    folder.file(QStringLiteral("work")));
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFileInfo(QStringLiteral("work/base.dat")).isSymLink());
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kBackup);
    }

    // The dead-disk case: no register at all; restore makes it, with nothing to keep.
    void registerMissing()
    {
        testsupport::WorkingFolder folder;
        makeShop();
        QVERIFY(QFile::remove(QStringLiteral("shop/base.dat")));
        QCOMPARE(
            runTool({QStringLiteral("restore"), kCopy, QStringLiteral("shop/base.dat")}).exitCode,
            0);
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kBackup);
        QCOMPARE(namesIn(QStringLiteral("copies")), QStringList {QFileInfo(kCopy).fileName()});
    }

    void refusedWhileTheProgramHoldsTheFolder()
    {
        testsupport::WorkingFolder folder;
        makeShop();
        // flock(1) holds the lock of the folder as a running program does.
        QProcess holder;
        holder.start(QStringLiteral("flock"),
                     {QStringLiteral("-x"), QStringLiteral("-o"),
                      folder.file(QStringLiteral("shop")), QStringLiteral("sleep"),
                      QStringLiteral("60")});
        if (!holder.waitForStarted())
            QSKIP("flock(1) is not installed");
        QTRY_VERIFY(!tickets::RegisterLock(QByteArrayLiteral("shop")).held());

        const ToolRun run
            = runTool({QStringLiteral("restore"), kCopy, QStringLiteral("shop/base.dat")});
        holder.kill();
        holder.waitForFinished();
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.errText(),
                 QStringLiteral("tolvik-register: База «shop/base.dat» открыта в программе "
                                "Tolvik; закройте программу и повторите\n"));
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kCurrent);
        QCOMPARE(namesIn(QStringLiteral("shop")), QStringList {QStringLiteral("base.dat")});
        QCOMPARE(namesIn(QStringLiteral("copies")), QStringList {QFileInfo(kCopy).fileName()});
    }

    // Copies that no single save left so, but that the program opens without losing a
    // ticket, are restored with a warning.
    void restoredWithAWarning_data()
    {
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<QString>("finding");
        QTest::newRow("partial last record")
            << kBackup + kBackup.left(100)
            << QStringLiteral("Конец файла: 100 байт после последней целой записи, программа их "
                              "не читает");
        QTest::newRow("counters disagree")
            << recordbytes::record(ticket(QStringLiteral("1")), 5)
                + recordbytes::record(ticket(QStringLiteral("2")), 3)
            << QStringLiteral("Запись 1: счётчик квитанций 5, а в последней записи 3; программа "
                              "возьмёт 3");
        QStringList otherMaster = ticket(QStringLiteral("2"));
        otherMaster[16] = QStringLiteral("Сидоров С.С.");
        QTest::newRow("receipt lines disagree")
            << kBackup + recordbytes::record(otherMaster, 2)
            << QStringLiteral("Запись 1: строка «Ф.И.О. мастера» не такая, как в последней "
                              "записи; программа возьмёт строку последней записи");
    }

    void restoredWithAWarning()
    {
        QFETCH(QByteArray, copy);
        QFETCH(QString, finding);
        testsupport::WorkingFolder folder;
        makeShop();
        QVERIFY(testsupport::writeFile(kCopy, copy));
        const ToolRun run
            = runTool({QStringLiteral("restore"), kCopy, QStringLiteral("shop/base.dat")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.errText(),
                 QStringLiteral("tolvik-register: %1\ntolvik-register: Копия «%2» не такая, "
                                "какой её оставляет сохранение программы, но программа откроет "
                                "её без потери квитанций\n")
                     .arg(finding, kCopy));
        QVERIFY(QString::fromUtf8(run.out).endsWith(
            QStringLiteral("База «shop/base.dat» восстановлена из копии «%1»\n").arg(kCopy)));
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), copy);
    }

    // A copy from which the program would drop records or cut texts is refused; --force
    // restores it after saying what the program will lose.
    void damagedCopyNeedsForce_data()
    {
        QTest::addColumn<QByteArray>("copy");
        QTest::addColumn<QString>("reason");
        QByteArray longText = kBackup;
        longText[51] = char(99);
        QTest::newRow("length byte") << longText
                                     << QStringLiteral("Запись 1: в поле «ФИО» длина 99 больше "
                                                       "50, программа возьмёт первые 50 знаков");
        QTest::newRow("not a register") << QByteArray(924, '\0')
                                        << QStringLiteral("Запись 1: пустой номер квитанции, "
                                                          "программа пропустит запись");
        QTest::newRow("record without number among tickets")
            << kBackup + recordbytes::record(ticket(QString()), 2) + kBackup
            << QStringLiteral("Запись 2: пустой номер квитанции, программа пропустит запись");
    }

    void damagedCopyNeedsForce()
    {
        QFETCH(QByteArray, copy);
        QFETCH(QString, reason);
        testsupport::WorkingFolder folder;
        makeShop();
        QVERIFY(testsupport::writeFile(kCopy, copy));
        const ToolRun run
            = runTool({QStringLiteral("restore"), kCopy, QStringLiteral("shop/base.dat")});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.errText(),
                 QStringLiteral("tolvik-register: %1\ntolvik-register: Копия «%2» повреждена: "
                                "программа откроет её не целиком (пропустит записи или обрежет "
                                "тексты); база не восстановлена. Восстановить её всё равно: "
                                "restore --force\n")
                     .arg(reason, kCopy));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kCurrent);
        QCOMPARE(namesIn(QStringLiteral("copies")), QStringList {QFileInfo(kCopy).fileName()});

        const ToolRun forced = runTool({QStringLiteral("restore"), QStringLiteral("--force"), kCopy,
                                        QStringLiteral("shop/base.dat")});
        QCOMPARE(forced.exitCode, 0);
        QCOMPARE(forced.errText(),
                 QStringLiteral("tolvik-register: %1\ntolvik-register: Внимание: копия «%2» "
                                "повреждена, программа откроет её не целиком (пропустит записи "
                                "или обрежет тексты); восстанавливается по --force\n")
                     .arg(reason, kCopy));
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), copy);
        // The register as it was is kept all the same.
        const BackupFolder copies(QStringLiteral("copies"), QStringLiteral("shop/base.dat"));
        QCOMPARE(copies.copies().size(), 1);
        QCOMPARE(testsupport::readFile(copies.pathOf(copies.copies().first())), kCurrent);
    }

    void unreadableIsStatusTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing copy")
            << QStringList {QStringLiteral("copies/none.dat"), QStringLiteral("shop/base.dat")}
            << QStringLiteral("Не удалось открыть «copies/none.dat»: нет такого файла или папки");
        QTest::newRow("missing register folder")
            << QStringList {kCopy, QStringLiteral("gone/base.dat")}
            << QStringLiteral("Не удалось открыть папку «gone»: нет такого файла или папки");
        QTest::newRow("no copy named") << QStringList {}
                                       << QStringLiteral("Укажите копию, из которой "
                                                         "восстановить базу");
    }

    void unreadableIsStatusTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        testsupport::WorkingFolder folder;
        makeShop();
        const ToolRun run = runTool(QStringList {QStringLiteral("restore")} + arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errText().startsWith(QStringLiteral("tolvik-register: ") + message),
                 qPrintable(run.errText()));
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kCurrent);
        QCOMPARE(namesIn(QStringLiteral("copies")), QStringList {QFileInfo(kCopy).fileName()});
        QCOMPARE(namesIn(folder.path()),
                 (QStringList {QStringLiteral("copies"), QStringLiteral("shop")}));
    }
};

TOLVIK_TEST_CLASS(RestoreTest)
#include "test_Restore.moc"
