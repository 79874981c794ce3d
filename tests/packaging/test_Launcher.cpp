// The menu entry's launcher, run as a menu runs it: where it starts the program, which window
// system it asks for, and how it reports a register folder it cannot use, where a menu start
// can see it: a desktop notification and the journal, both naming the folder. The program is
// a stand-in that records where and how it was started; notify-send, systemd-cat and logger
// are stand-ins that record what they were given.
#include "TestMain.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLauncher = QStringLiteral(TOLVIK_LAUNCHER);
constexpr uid_t kNobody = 65534;

const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

bool writeProgram(const QString &path, const QByteArray &script)
{
    return testsupport::writeFile(path, "#!/bin/sh\n" + script)
        && QFile::setPermissions(path, kExecutable);
}

// Gives a whole tree to the ordinary user the launcher then runs as.
bool giveToNobody(const QString &path)
{
    QProcess chown;
    chown.start(QStringLiteral("chown"),
                {QStringLiteral("-R"), QStringLiteral("-h"), QStringLiteral("65534:65534"), path});
    return chown.waitForFinished() && chown.exitStatus() == QProcess::NormalExit
        && chown.exitCode() == 0;
}

} // namespace

class LauncherTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void startsTheProgramInTheRegisterFolder_data();
    void startsTheProgramInTheRegisterFolder();
    void tellsWhyTheFolderCannotBeUsed_data();
    void tellsWhyTheFolderCannotBeUsed();

private:
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString folder() const { return home() + QStringLiteral("/Tolvik"); }
    QString record(const QString &name) const
    {
        return QString::fromUtf8(testsupport::readFile(m_root.filePath(name)));
    }
    // Runs the installed launcher's copy with environment, as the ordinary user if asNobody;
    // its exit code, or -1 when it did not end by itself.
    int runLauncher(const QProcessEnvironment &environment, bool asNobody, QString *err = nullptr);
    QProcessEnvironment menuEnvironment() const;

    std::unique_ptr<QTemporaryDir> m_rootDir;
    QDir m_root;
};

void LauncherTest::init()
{
    m_rootDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_rootDir->isValid());
    m_root = QDir(m_rootDir->path());
    QVERIFY(QFile::setPermissions(m_root.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadOther | QFile::ExeOther));
    // The package's layout: the launcher finds the program by its own place.
    QVERIFY(m_root.mkpath(QStringLiteral("usr/libexec/tolvik")));
    QVERIFY(m_root.mkpath(QStringLiteral("usr/bin")));
    QVERIFY(m_root.mkpath(QStringLiteral("tools")));
    QVERIFY(m_root.mkpath(QStringLiteral("home")));
    const QString launcher = m_root.filePath(QStringLiteral("usr/libexec/tolvik/tolvik-launch"));
    QVERIFY(QFile::copy(kLauncher, launcher));
    QVERIFY(QFile::setPermissions(launcher, kExecutable));
    const QByteArray recordTo = QFile::encodeName(m_root.path());
    QVERIFY(writeProgram(m_root.filePath(QStringLiteral("usr/bin/tolvik")),
                         "printf '%s\\n%s\\n' \"$PWD\" \"${QT_QPA_PLATFORM-unset}\" >'" + recordTo
                             + "/program'\n"));
    QVERIFY(writeProgram(m_root.filePath(QStringLiteral("tools/notify-send")),
                         "printf '%s\\n' \"$@\" >>'" + recordTo + "/notification'\n"));
    QVERIFY(writeProgram(m_root.filePath(QStringLiteral("tools/systemd-cat")),
                         "printf '%s\\n' \"$*\" >>'" + recordTo + "/journal'\ncat >>'" + recordTo
                             + "/journal'\n"));
    QVERIFY(writeProgram(m_root.filePath(QStringLiteral("tools/logger")),
                         "printf '%s\\n' \"$*\" >>'" + recordTo + "/journal'\n"));
}

QProcessEnvironment LauncherTest::menuEnvironment() const
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("PATH"),
                       m_root.filePath(QStringLiteral("tools")) + QStringLiteral(":/usr/bin:/bin"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    return environment;
}

int LauncherTest::runLauncher(const QProcessEnvironment &environment, bool asNobody, QString *err)
{
    const QString launcher = m_root.filePath(QStringLiteral("usr/libexec/tolvik/tolvik-launch"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QStringLiteral("/"));
    if (asNobody && ::geteuid() == 0) {
        if (!giveToNobody(m_root.path()))
            return -1;
        process.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"), launcher});
    } else {
        process.start(launcher, {});
    }
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitCode();
}

void LauncherTest::startsTheProgramInTheRegisterFolder_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platformChosen"); // "unset" for none
    QTest::addColumn<QString>("platformGiven");
    QTest::addColumn<bool>("asNobody");

    // Through XWayland the program may place its windows, as it may on an X11 desktop.
    QTest::newRow("a desktop with X11") << ":0"
                                        << "unset"
                                        << "xcb" << false;
    QTest::newRow("a desktop with X11, as an ordinary user") << ":0"
                                                             << "unset"
                                                             << "xcb" << true;
    QTest::newRow("the user's own choice stands") << ":0"
                                                  << "wayland"
                                                  << "wayland" << false;
    QTest::newRow("Wayland without X11") << ""
                                         << "unset"
                                         << "unset" << false;
}

void LauncherTest::startsTheProgramInTheRegisterFolder()
{
    QFETCH(QString, display);
    QFETCH(QString, platformChosen);
    QFETCH(QString, platformGiven);
    QFETCH(bool, asNobody);
    if (asNobody && ::geteuid() != 0)
        QSKIP("already run as an ordinary user");

    QProcessEnvironment environment = menuEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    if (platformChosen != u"unset")
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platformChosen);

    QString err;
    QCOMPARE(runLauncher(environment, asNobody, &err), 0);
    QCOMPARE(record(QStringLiteral("program")), folder() + u'\n' + platformGiven + u'\n');
    // The first start makes the folder with an empty register, the user's own.
    const QFileInfo made(folder() + QStringLiteral("/base.dat"));
    QVERIFY(made.isFile());
    QCOMPARE(made.size(), 0);
    if (asNobody)
        QCOMPARE(made.ownerId(), kNobody);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QVERIFY(!m_root.exists(QStringLiteral("notification")));
}

void LauncherTest::tellsWhyTheFolderCannotBeUsed_data()
{
    QTest::addColumn<QString>("folderIs");
    QTest::addColumn<QString>("why"); // what the message says beside the folder's name

    QTest::newRow("a file") << "file"
                            << "файл";
    QTest::newRow("a dangling link") << "dangling link"
                                     << "несуществующий";
    QTest::newRow("in a read-only home") << "read-only home"
                                         << "не удалось создать";
}

void LauncherTest::tellsWhyTheFolderCannotBeUsed()
{
    QFETCH(QString, folderIs);
    QFETCH(QString, why);

    // Root may write into a read-only home; the shop's user may not.
    const bool asNobody = ::geteuid() == 0;
    if (folderIs == u"file") {
        QVERIFY(testsupport::writeFile(folder(), "не папка"));
    } else if (folderIs == u"dangling link") {
        QVERIFY(QFile::link(home() + QStringLiteral("/нет такой"), folder()));
    } else {
        QVERIFY(::chmod(QFile::encodeName(home()).constData(), 0555) == 0);
    }

    QString err;
    QCOMPARE(runLauncher(menuEnvironment(), asNobody, &err), 1);
    QVERIFY2(!m_root.exists(QStringLiteral("program")), "the program was started");

    const QString notification = record(QStringLiteral("notification"));
    QVERIFY2(notification.contains(u"Tolvik не запущен") && notification.contains(folder())
                 && notification.contains(why),
             qPrintable(notification));
    const QString journal = record(QStringLiteral("journal"));
    QVERIFY2(journal.contains(folder()) && journal.contains(why), qPrintable(journal));
    QVERIFY2(err.contains(folder()), qPrintable(err));
    if (folderIs == u"file")
        QCOMPARE(testsupport::readFile(folder()), QByteArray("не папка"));
}

TOLVIK_TEST_CLASS(LauncherTest)
#include "test_Launcher.moc"
