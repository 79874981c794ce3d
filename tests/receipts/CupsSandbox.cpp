// Starting and stopping the tests' own CUPS scheduler.
#include "CupsSandbox.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {
namespace {

// The system's programs of CUPS: filters, daemons, drivers. The sandbox's own program folder
// takes them from there, all but the backends, of which it has its own.
const QString kSystemServerBin = QStringLiteral("/usr/lib/cups");
// A model name as lpadmin's -m option takes it, not a file path. The scheduler must know this
// driver, or addQueue fails.
const QString kDriver = QStringLiteral("lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd");
// Limits both the whole wait for the scheduler and each single command in run(), so a query begun
// just before the deadline can prolong that wait.
constexpr int kStartSeconds = 30;

// Looks in these folders only and not in PATH, which often lacks the sbin folders. The result is
// empty when the program is in none of them.
QString systemProgram(const QString &name)
{
    return QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
}

// Replaces what the file held. The count is compared with the encoded length, since a character
// outside ASCII takes more than one byte.
bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

CupsSandbox::CupsSandbox() = default;

// The queues go first because lpadmin needs a scheduler that still answers. stop() then ends it in
// an orderly way, before the destructor of its QProcess would kill it.
CupsSandbox::~CupsSandbox()
{
    removeAllQueues();
    stop();
}

// An empty text means that the sandbox can be used. The effective user is what counts, since files
// made by this process, the backend among them, belong to that user.
QString CupsSandbox::unavailableReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("printing through CUPS needs root: cupsd runs the capture backend "
                              "as root only when root owns it");
    return {};
}

// Sets everything up in the order cupsd needs: its files first, then the environment, then the
// process. On false, `error` says which step failed.
bool CupsSandbox::start(QString &error)
{
    if (!m_dir.isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString cupsd = systemProgram(QStringLiteral("cupsd"));
    // lpadmin is not used until a queue is added, but looking for it now reports a missing
    // installation at once.
    if (cupsd.isEmpty() || systemProgram(QStringLiteral("lpadmin")).isEmpty()) {
        error = QStringLiteral("cupsd or lpadmin missing: scripts/deps installs them");
        return false;
    }
    if (!writeConfiguration(error) || !installBackend(error))
        return false;
    // The scheduler answers on our socket only; the printing of this process goes there too.
    qputenv("CUPS_SERVER", m_dir.filePath(QStringLiteral("cups.sock")).toLocal8Bit());
    // CUPS programs prefer the queue named in these two variables to the scheduler's default, so a
    // value from the user's session would override makeDefault().
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    // What cupsd writes to its error output appears in the output of the test.
    m_cupsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Should this test program die, its scheduler goes with it.
    m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With -f cupsd stays in the foreground. Otherwise it would detach itself, and m_cupsd would
    // see its process end while the real scheduler ran on out of reach of stop().
    m_cupsd.start(cupsd,
                  {QStringLiteral("-f"), QStringLiteral("-c"),
                   m_dir.filePath(QStringLiteral("conf/cupsd.conf")), QStringLiteral("-s"),
                   m_dir.filePath(QStringLiteral("conf/cups-files.conf"))});
    if (!m_cupsd.waitForStarted()) {
        error = QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
        return false;
    }
    // A started process need not be listening yet, so commands have to wait until it has answered
    // once.
    if (!waitUntilRunning()) {
        error = QStringLiteral("cupsd did not answer; its log: ")
            + QString::fromUtf8(readFile(m_dir.filePath(QStringLiteral("log/error_log"))));
        return false;
    }
    return true;
}

// Makes the folders and the two files that start() passes to cupsd. It must run before cupsd does,
// which reads them as it starts.
bool CupsSandbox::writeConfiguration(QString &error)
{
    const QDir dir(m_dir.path());
    for (const char *sub : {"conf", "spool/tmp", "cache", "state", "log", "out"}) {
        if (!dir.mkpath(QString::fromLatin1(sub))) {
            error = QStringLiteral("cannot make ") + QString::fromLatin1(sub);
            return false;
        }
    }
    // The filters run as the lp user and must reach the spooled documents.
    QFile::setPermissions(m_dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString root = m_dir.path();
    // Its only Listen line names a socket in the sandbox, so no network port is opened. No
    // authentication is asked for, so lpadmin can add queues without a password.
    const QString cupsdConf = QStringLiteral("LogLevel warn\n"
                                             "Listen %1/cups.sock\n"
                                             "Browsing No\n"
                                             // State and printcap written at once, not
                                             // half a minute later.
                                             "DirtyCleanInterval 0\n"
                                             "WebInterface No\n"
                                             "DefaultAuthType None\n"
                                             "<Location />\n"
                                             "  Order allow,deny\n"
                                             "  Allow all\n"
                                             "</Location>\n"
                                             "<Policy default>\n"
                                             "  <Limit All>\n"
                                             "    Order deny,allow\n"
                                             "  </Limit>\n"
                                             "</Policy>\n")
                                  .arg(root);
    // Moves the scheduler's folders and logs below the sandbox, away from those of a system's own
    // cupsd. One arg() call fills in each %1.
    const QString filesConf = QStringLiteral("ServerRoot %1/conf\n"
                                             "RequestRoot %1/spool\n"
                                             "TempDir %1/spool/tmp\n"
                                             "CacheDir %1/cache\n"
                                             "StateDir %1/state\n"
                                             "ErrorLog %1/log/error_log\n"
                                             "AccessLog %1/log/access_log\n"
                                             "PageLog %1/log/page_log\n"
                                             // The capture backend is the sandbox's own.
                                             "ServerBin %1/serverbin\n"
                                             // Without it cupsd lists its queues in the
                                             // system's /run/cups/printcap, where every
                                             // other program on the machine would see them.
                                             "Printcap %1/printcap\n")
                                  .arg(root);
    if (!writeText(m_dir.filePath(QStringLiteral("conf/cupsd.conf")), cupsdConf)
        || !writeText(m_dir.filePath(QStringLiteral("conf/cups-files.conf")), filesConf)) {
        error = QStringLiteral("cannot write the scheduler's configuration");
        return false;
    }
    return true;
}

// cupsd runs a backend as root only when root owns it and nobody else may write or run it.
bool CupsSandbox::installBackend(QString &error)
{
    // The result is empty when the script is not found, which the check below turns into an error.
    const QString source = QTest::qFindTestData(QStringLiteral("cups/capture"), __FILE__, __LINE__);
    QFile sourceFile(source);
    if (source.isEmpty() || !sourceFile.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("the capture backend's script is missing");
        return false;
    }
    const QDir serverBin(m_dir.filePath(QStringLiteral("serverbin")));
    if (!serverBin.mkpath(QStringLiteral("backend"))) {
        error = QStringLiteral("cannot make the sandbox's backend folder");
        return false;
    }
    const QStringList systemParts
        = QDir(kSystemServerBin).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Links each system folder under its own name, so that "filter" in the sandbox leads to
    // /usr/lib/cups/filter.
    for (const QString &part : systemParts) {
        // The sandbox's own "backend" folder already exists by now, so a link of that name could
        // not be made.
        if (part == u"backend")
            continue;
        if (!QFile::link(kSystemServerBin + u'/' + part, serverBin.filePath(part))) {
            error = QStringLiteral("cannot link the sandbox's %1 to the system's").arg(part);
            return false;
        }
    }
    // cupsd picks a backend by the scheme of a queue's device URI, so this file name must match
    // the "capture:" in addQueue().
    const QString backendPath = serverBin.filePath(QStringLiteral("backend/capture"));
    QFile installed(backendPath);
    // A copy, not a link: it belongs to the user running the tests, and its permissions can be
    // changed without touching the script in the source tree.
    if (!installed.open(QIODevice::WriteOnly) || installed.write(sourceFile.readAll()) < 0) {
        error = QStringLiteral("cannot write ") + backendPath;
        return false;
    }
    // Writes out what is still buffered. Linux also refuses to execute a file that is open for
    // writing.
    installed.close();
    // Mode 0700, which leaves group and others without any access.
    if (!QFile::setPermissions(backendPath,
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        error = QStringLiteral("cannot set the permissions of ") + backendPath;
        return false;
    }
    return true;
}

bool CupsSandbox::waitUntilRunning()
{
    const QDeadlineTimer deadline(kStartSeconds * 1000);
    while (!deadline.hasExpired()) {
        // A scheduler that has ended, perhaps over its configuration, will not answer any more, so
        // the rest of the time is not waited out.
        if (m_cupsd.state() != QProcess::Running)
            return false;
        bool ok = false;
        const QString status = run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &ok);
        // The text for a stopped scheduler, "is not running", does not contain these words. run()
        // sets the C locale, so they are not translated.
        if (ok && status.contains(QStringLiteral("is running")))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Runs one CUPS command to its end and returns its standard output. A caller that needs to know
// whether it worked passes `ok`, as the output alone does not tell.
QString CupsSandbox::run(const QString &program, const QStringList &arguments, bool *ok) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set for the command itself, so that it reaches the sandbox's scheduler whatever this process
    // has in its own environment.
    environment.insert(QStringLiteral("CUPS_SERVER"), m_dir.filePath(QStringLiteral("cups.sock")));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start(systemProgram(program), arguments);
    const bool finished = process.waitForFinished(kStartSeconds * 1000);
    // A command that is missing or takes too long never counts as finished, and an exit code means
    // something only after a normal exit.
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool CupsSandbox::addQueue(const QString &name, QString &error)
{
    bool ok = false;
    // After -p, the option -E enables the queue and lets it accept jobs; before it, it would ask
    // for encryption. The device URI carries the output folder to the capture backend.
    run(QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
         QStringLiteral("capture:") + outputFolder(), QStringLiteral("-m"), kDriver},
        &ok);
    if (!ok) {
        error = QStringLiteral("lpadmin could not add the queue ") + name;
        return false;
    }
    // Noted only once lpadmin has succeeded, so removeAllQueues() asks for the removal of queues
    // that were really added.
    m_queues << name;
    return true;
}

// The queue has to exist already, so addQueue() comes first. Jobs that name no queue then go to
// this one.
bool CupsSandbox::makeDefault(const QString &name, QString &error)
{
    bool ok = false;
    run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name}, &ok);
    if (!ok)
        error = QStringLiteral("lpadmin could not make the default ") + name;
    return ok;
}

void CupsSandbox::removeAllQueues()
{
    // Without a scheduler each lpadmin call could only fail.
    if (m_cupsd.state() != QProcess::Running)
        return;
    // Results are ignored, so one queue that can't be removed does not keep the others.
    for (const QString &name : std::as_const(m_queues))
        run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
    // Makes a second call, such as the destructor's after a test's own, do nothing.
    m_queues.clear();
}

// Only the scheduler this sandbox started, by its process id.
void CupsSandbox::stop()
{
    // Covers a scheduler that never started or has already ended, so stop() may be called more
    // than once.
    if (m_cupsd.state() == QProcess::NotRunning)
        return;
    // Asks first, with SIGTERM, so that cupsd can shut down in order. After ten seconds it is
    // killed, and the last wait collects the ended process.
    m_cupsd.terminate();
    if (!m_cupsd.waitForFinished(10000)) {
        m_cupsd.kill();
        m_cupsd.waitForFinished(5000);
    }
}

} // namespace testsupport
