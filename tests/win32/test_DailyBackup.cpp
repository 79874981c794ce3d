// The runner of the daily backup task: tolvik-register.exe of the programs' folder started
// on the register of the register folder and that folder's backups, in that folder, with no
// console window and below normal priority, its exit status handed on; nothing done before
// there is a register. A stand-in for tolvik-register.exe says how it was started.
#include "RegisterBackup.h"
#include "Starter.h"
#include "TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <shellapi.h>

namespace {

std::wstring windowsPath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// A programs folder and a register folder with the names a shop's computer gives them:
// spaces, an ampersand, Cyrillic letters.
class BackupFolders
{
public:
    BackupFolders()
    {
        QDir top(m_top.path());
        top.mkpath(QStringLiteral("Program Files & Co/Tolvik"));
        top.mkpath(QStringLiteral("Мастер Иванов/Tolvik"));
        programs = top.filePath(QStringLiteral("Program Files & Co/Tolvik"));
        registerFolder = top.filePath(QStringLiteral("Мастер Иванов/Tolvik"));
    }
    bool installStandIn() const
    {
        return QFile::copy(QCoreApplication::applicationDirPath()
                               + QStringLiteral("/win32_backup_standin.exe"),
                           programs + QStringLiteral("/tolvik-register.exe"));
    }
    int backUp() const
    {
        return starter::backUpRegister(windowsPath(registerFolder), windowsPath(programs));
    }
    QStringList standInReport() const
    {
        QFile report(registerFolder + QStringLiteral("/standin.txt"));
        if (!report.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(report.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QString programs;
    QString registerFolder;

private:
    QTemporaryDir m_top;
};

} // namespace

class DailyBackupTest : public QObject
{
    Q_OBJECT

private slots:
    void startsTolvikRegisterOnTheRegister_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("backupsThere");
        QTest::newRow("copied, backups made") << QByteArray() << false;
        QTest::newRow("copied, backups there") << QByteArray() << true;
        QTest::newRow("status 1 handed on") << QByteArray("1") << false;
        QTest::newRow("copy refused") << QByteArray("2") << true;
    }
    void startsTolvikRegisterOnTheRegister()
    {
        QFETCH(QByteArray, status);
        QFETCH(bool, backupsThere);
        BackupFolders folders;
        QVERIFY(folders.installStandIn());
        BackupFolders::write(folders.registerFolder + QStringLiteral("/base.dat"), "");
        if (!status.isEmpty())
            BackupFolders::write(folders.registerFolder + QStringLiteral("/status.txt"), status);
        const QString backups = folders.registerFolder + QStringLiteral("/backups");
        if (backupsThere)
            QVERIFY(QDir().mkpath(backups));

        QCOMPARE(folders.backUp(), status.toInt());

        const QString registerFolder = QDir::toNativeSeparators(folders.registerFolder);
        const QStringList expected = {
            QStringLiteral("backup"), registerFolder + QStringLiteral("\\base.dat"),
            QStringLiteral("--to"),   registerFolder + QStringLiteral("\\backups"),
            registerFolder,
        };
        QCOMPARE(folders.standInReport().mid(0, expected.size()), expected);
        QVERIFY(QFileInfo(backups).isDir());
        // What it says of the copy is kept beside the register, whatever handles the runner
        // itself was given.
        QFile log(folders.registerFolder + QStringLiteral("/tolvik-backup.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("report\nwarning\n"));
    }

    // The copy opens no console window on the user's desktop and gives way to the program.
    void quietAndBelowNormalPriority()
    {
        if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
            QSKIP("wine opens no console window for a console program started by another and "
                  "starts every process at normal priority, whatever the creation flags ask");
        BackupFolders folders;
        QVERIFY(folders.installStandIn());
        BackupFolders::write(folders.registerFolder + QStringLiteral("/base.dat"), "");
        QCOMPARE(folders.backUp(), 0);
        QCOMPARE(folders.standInReport().mid(5),
                 (QStringList {QStringLiteral("no console window"),
                               QString::number(BELOW_NORMAL_PRIORITY_CLASS)}));
    }

    // Before Tolvik has been started once there is nothing to copy, and nothing is wrong.
    void nothingBeforeThereIsARegister()
    {
        BackupFolders folders;
        QVERIFY(folders.installStandIn());
        QCOMPARE(folders.backUp(), 0);
        QVERIFY(folders.standInReport().isEmpty());
        QVERIFY(!QFileInfo::exists(folders.registerFolder + QStringLiteral("/backups")));
    }

    void failsWithoutTolvikRegister()
    {
        BackupFolders folders;
        BackupFolders::write(folders.registerFolder + QStringLiteral("/base.dat"), "");
        QCOMPARE(folders.backUp(), starter::kBackupFailed);
    }

    // Each argument reaches the started program as it is, however it ends.
    void argumentsReachTheProgramWhole_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("spaces") << QStringLiteral("C:\\Program Files\\Tolvik\\base.dat");
        QTest::newRow("trailing backslash") << QStringLiteral("C:\\Мастер Иванов\\");
        QTest::newRow("two trailing backslashes") << QStringLiteral("\\\\server\\share\\\\");
        QTest::newRow("backslashes inside") << QStringLiteral("a\\\\b c\\d");
        QTest::newRow("empty") << QString();
    }
    void argumentsReachTheProgramWhole()
    {
        QFETCH(QString, argument);
        const std::wstring commandLine
            = L"program.exe " + starter::quotedArgument(argument.toStdWString()) + L" next";
        int count = 0;
        wchar_t **arguments = CommandLineToArgvW(commandLine.c_str(), &count);
        QVERIFY(arguments);
        const QStringList read = [&] {
            QStringList list;
            for (int i = 0; i < count; ++i)
                list << QString::fromWCharArray(arguments[i]);
            return list;
        }();
        LocalFree(arguments);
        QCOMPARE(read,
                 (QStringList {QStringLiteral("program.exe"), argument, QStringLiteral("next")}));
    }
};

TOLVIK_TEST_CLASS(DailyBackupTest)
#include "test_DailyBackup.moc"
