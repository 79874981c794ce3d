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
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#ifndef Q_OS_WIN
#include <sys/xattr.h>
#endif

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

// The mark of the copies of shop/base.dat, in the working folder of the test.
QString shopMark()
{
    return BackupFolder::registerMark(QStringLiteral("shop/base.dat"));
}

// Windows files have no POSIX mode, owner or link (QFile::link makes a shortcut there): what
// a restore keeps of them is tested in win32_ToolFiles.
#ifdef Q_OS_WIN
constexpr bool kPosixFiles = false;
#else
constexpr bool kPosixFiles = true;
#endif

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
    // The register as it was goes where the daily backup keeps its copies ("backups" beside
    // the register) or beside the register, never into the restored copy's own folder, which
    // may be a read-only stick.
    void restoresAndKeepsTheOldRegister_data()
    {
        QTest::addColumn<bool>("timersFolder");
        QTest::addColumn<QString>("kept");
        QTest::newRow("among the daily copies") << true << QStringLiteral("shop/backups");
        QTest::newRow("beside the register") << false << QStringLiteral("shop");
    }
    void restoresAndKeepsTheOldRegister()
    {
        QFETCH(bool, timersFolder);
        QFETCH(QString, kept);
        testsupport::WorkingFolder folder;
        makeShop();
        if (timersFolder)
            QVERIFY(QDir().mkdir(QStringLiteral("shop/backups")));
        QVERIFY(::chmod("shop/base.dat", 0640) == 0);
        QVERIFY(::chmod("copies", 0555) == 0);

        const ToolRun run
            = runTool({QStringLiteral("restore"), kCopy, QStringLiteral("shop/base.dat")});
        ::chmod("copies", 0755);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kBackup);
        if (kPosixFiles)
            QCOMPARE(modeOf(QStringLiteral("shop/base.dat")), mode_t(0640));
        QCOMPARE(namesIn(QStringLiteral("copies")), QStringList {QFileInfo(kCopy).fileName()});

        // The register as it was is a copy there now, with the register's mode.
        const QStringList copies = BackupFolder(kept, QStringLiteral("shop/base.dat")).copies();
        QCOMPARE(copies.size(), 1);
        const QString keptCopy = QDir::toNativeSeparators(kept + u'/' + copies.first());
        QCOMPARE(testsupport::readFile(keptCopy), kCurrent);
        if (kPosixFiles)
            QCOMPARE(modeOf(keptCopy), mode_t(0640));
        QStringList inShop {QStringLiteral(".base.dat.lock"), QStringLiteral("base.dat")};
        inShop << (timersFolder ? QStringLiteral("backups") : copies.first());
        inShop.sort();
        QCOMPARE(namesIn(QStringLiteral("shop")), inShop);
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("Текущая база сохранена в копии «%1»\n"
                                "База «shop/base.dat» восстановлена из копии «%2»\n")
                     .arg(keptCopy, kCopy));

        // Restoring the same copy again changes nothing.
        const ToolRun again
            = runTool({QStringLiteral("restore"), kCopy, QStringLiteral("shop/base.dat")});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(BackupFolder(kept, QStringLiteral("shop/base.dat")).copies(), copies);
    }

    // A copy of the same second already there (a backup just before, another restore) does
    // not stop the restore: the copy takes the next free second.
    void keptCopyNamedUniquely()
    {
        testsupport::WorkingFolder folder;
        makeShop();
        const QDateTime now(QDate(2026, 12, 24), QTime(9, 0, 0));
        const QString taken = QStringLiteral("shop/") + BackupFolder::copyName(now, shopMark());
        QVERIFY(testsupport::writeFile(taken, kBackup));
        const tools::RestoreOutcome outcome
            = tools::restoreRegister(kCopy, QStringLiteral("shop/base.dat"), now);
        QCOMPARE(outcome.status, tools::RestoreOutcome::Status::Restored);
        QCOMPARE(testsupport::readFile(taken), kBackup);
        const QString next
            = QStringLiteral("shop/") + BackupFolder::copyName(now.addSecs(1), shopMark());
        QCOMPARE(testsupport::readFile(next), kCurrent);
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kBackup);
    }

    // With the register left out, only a base.dat already in the working folder is
    // replaced: in any other folder the command says where it looked and makes nothing.
    void registerLeftOut_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("beside base.dat") << QStringLiteral("shop") << 0;
        QTest::newRow("inside the copies' folder") << QStringLiteral("copies") << 2;
        QTest::newRow("base.dat is a folder") << QStringLiteral("odd") << 2;
    }
    void registerLeftOut()
    {
        QFETCH(QString, where);
        QFETCH(int, exitCode);
        testsupport::WorkingFolder folder;
        makeShop();
        QVERIFY(QDir().mkpath(QStringLiteral("odd/base.dat")));
        const QStringList before = namesIn(where);
        const ToolRun run
            = runTool({QStringLiteral("restore"), folder.file(kCopy)}, folder.file(where));
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode == 0) {
            QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kBackup);
            return;
        }
        QCOMPARE(run.errText(),
                 QStringLiteral("tolvik-register: В текущей папке «%1» нет базы base.dat; "
                                "укажите базу: tolvik-register restore КОПИЯ ФАЙЛ\n")
                     .arg(QDir(folder.file(where)).canonicalPath()));
        QCOMPARE(namesIn(where), before);
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kCurrent);
    }

#ifndef Q_OS_WIN // owners, extended attributes and set-id bits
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

    // The restored register is the same file to its users as the one it replaced: its
    // extended attributes and its set-id and sticky bits are kept with its contents new.
    void keepsAttributesAndSpecialModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("plain") << 0640;
        QTest::newRow("set-group-ID") << 02660;
        QTest::newRow("set-user-ID") << 04640;
        QTest::newRow("sticky") << 01640;
    }
    void keepsAttributesAndSpecialModes()
    {
        QFETCH(int, mode);
        testsupport::WorkingFolder folder;
        makeShop();
        if (::setxattr("shop/base.dat", "user.shop", "kassa", 5, 0) != 0)
            QSKIP("the test folder's file system keeps no user attributes");
        QVERIFY(::chmod("shop/base.dat", mode_t(mode)) == 0);
        if (modeOf(QStringLiteral("shop/base.dat")) != mode_t(mode))
            QSKIP("the system does not let this user set that mode");
        struct stat before;
        QVERIFY(::stat("shop/base.dat", &before) == 0);

        QCOMPARE(tools::restoreRegister(kCopy, QStringLiteral("shop/base.dat"),
                                        QDateTime(QDate(2026, 12, 24), QTime(9, 0)))
                     .status,
                 tools::RestoreOutcome::Status::Restored);
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kBackup);
        QCOMPARE(modeOf(QStringLiteral("shop/base.dat")), mode_t(mode));
        char value[16] = {};
        QCOMPARE(::getxattr("shop/base.dat", "user.shop", value, sizeof value), ssize_t(5));
        QCOMPARE(QByteArray(value), QByteArray("kassa"));
        struct stat after;
        QVERIFY(::stat("shop/base.dat", &after) == 0);
        QVERIFY(after.st_ino != before.st_ino); // replaced by rename, not rewritten
    }
#endif

    // A register that is a link: what it points to is replaced, and the link stays.
    void linkedRegister()
    {
        if (!kPosixFiles)
            QSKIP("a link on Windows is no file of QFile::link's");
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

    // The program holds the register's lock by the name it was started with, and whichever
    // of its locks it could get; restore meets it by any other name, also where it makes the
    // lock file that the program could not.
    void refusedWhileTheProgramHoldsTheRegister_data()
    {
        QTest::addColumn<QByteArray>("programsName");
        QTest::addColumn<bool>("noLockFileForTheProgram");
        QTest::newRow("same name") << QByteArray("shop/base.dat") << false;
        if (!kPosixFiles)
            return;
        QTest::newRow("link to the folder") << QByteArray("shop-link/base.dat") << false;
        QTest::newRow("link to the file") << QByteArray("till/base.dat") << false;
        QTest::newRow("hard link in another folder") << QByteArray("hard/base.dat") << false;
        QTest::newRow("no lock file for the program, made by restore")
            << QByteArray("shop/base.dat") << true;
    }
    void refusedWhileTheProgramHoldsTheRegister()
    {
        QFETCH(QByteArray, programsName);
        QFETCH(bool, noLockFileForTheProgram);
        testsupport::WorkingFolder folder;
        makeShop();
        if (kPosixFiles) {
            QVERIFY(QFile::link(QStringLiteral("shop"), QStringLiteral("shop-link")));
            QVERIFY(QDir().mkdir(QStringLiteral("till")));
            QVERIFY(
                QFile::link(QStringLiteral("../shop/base.dat"), QStringLiteral("till/base.dat")));
#ifndef Q_OS_WIN
            QVERIFY(QDir().mkdir(QStringLiteral("hard")));
            QCOMPARE(::link("shop/base.dat", "hard/base.dat"), 0);
#endif
        }
        // Something else under the lock file's name leaves the program the folder alone.
        if (noLockFileForTheProgram)
            QVERIFY(QDir().mkdir(QStringLiteral("shop/.base.dat.lock")));
        const tickets::RegisterLock program(programsName);
        QVERIFY(program.held());
        if (noLockFileForTheProgram)
            QVERIFY(QDir().rmdir(QStringLiteral("shop/.base.dat.lock")));

        const ToolRun run
            = runTool({QStringLiteral("restore"), kCopy, QStringLiteral("shop/base.dat")});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.errText(),
                 QStringLiteral("tolvik-register: База «shop/base.dat» открыта в программе "
                                "Tolvik; закройте программу и повторите\n"));
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kCurrent);
        QCOMPARE(namesIn(QStringLiteral("shop")),
                 (QStringList {QStringLiteral(".base.dat.lock"), QStringLiteral("base.dat")}));
        QCOMPARE(namesIn(QStringLiteral("copies")), QStringList {QFileInfo(kCopy).fileName()});
    }

    // A program on another register of the same folder keeps no restore out.
    void restoredBesideAProgramOnAnotherRegister()
    {
        testsupport::WorkingFolder folder;
        makeShop();
        const tickets::RegisterLock program(QByteArrayLiteral("shop/other.dat"));
        QVERIFY(program.held());
        const ToolRun run
            = runTool({QStringLiteral("restore"), kCopy, QStringLiteral("shop/base.dat")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(testsupport::readFile(QStringLiteral("shop/base.dat")), kBackup);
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
        const BackupFolder copies(QStringLiteral("shop"), QStringLiteral("shop/base.dat"));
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
            << QStringLiteral("Не удалось открыть «gone/base.dat»: нет такого файла или папки");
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
