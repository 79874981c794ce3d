// Running the fault driver and looking at what it left.
#include "FaultHarness.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace faults {

// Runs the fault driver as a child process in a temporary folder and collects what a test judges:
// its exit, its messages, the register's bytes and stray files. A test usually writes base.dat,
// calls run, with a wrapper or a setup step if needed, and then reads the folder. registerWrites
// makes such a run under strace to find which write calls reach the register, so that a fault can
// be injected at them. Logs and the second link live in a separate scratch folder, which keeps
// them out of leftovers.
Scene::Scene()
{
    // The driver may run as another user, who must reach the folder and the register.
    QFile::setPermissions(m_dir.path(),
                          QFile::permissions(m_dir.path()) | QFile::ReadOther | QFile::ExeOther
                              | QFile::ReadGroup | QFile::ExeGroup);
}

// The flush matters because QFile buffers: without it a full disk could go unnoticed until the
// file closes, after true was returned.
bool Scene::writeRegister(const QByteArray &bytes) const
{
    QFile file(registerPath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size() && file.flush();
}

// Makes a hard link, so both folders must be on one file system. A second call in the same scene
// returns false, because other.dat already exists.
bool Scene::linkRegisterElsewhere() const
{
    return ::link(QFile::encodeName(registerPath()).constData(),
                  QFile::encodeName(scratchFile(QStringLiteral("other.dat"))).constData())
        == 0;
}

// A missing file gives a marker text, so that it cannot be mistaken for an empty register.
QByteArray Scene::registerBytes() const
{
    QFile file(registerPath());
    if (!file.open(QIODevice::ReadOnly))
        return "(no register file)";
    return file.readAll();
}

QStringList Scene::leftovers() const
{
    // Hidden and System bring in dot files and special files, which a plain listing would leave
    // out.
    QStringList names = QDir(path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                               | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral("base.dat"));
    return names;
}

DriverRun Scene::run(const QStringList &args, const QStringList &wrapper,
                     const std::function<void()> &setup, const QString &driver) const
{
    QProcess process;
    process.setWorkingDirectory(path());
    // The first word becomes the program: with the wrapper {"strace", "-f"} strace starts and gets
    // -f, the driver and args; with no wrapper the driver itself starts.
    QStringList command = wrapper;
    command << driver << args;
    process.setProgram(command.takeFirst());
    process.setArguments(command);
    if (setup)
        process.setChildProcessModifier(setup);
    if (wrapper.contains(QStringLiteral("strace"))) {
        // The leak checker of a sanitized build cannot work under ptrace.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Options already set are kept: "a=1" becomes "a=1:detect_leaks=0".
        QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(environment);
    }
    process.start();
    DriverRun run;
    // Also false when the program could not be started. Both cases return finished as false and
    // exitCode as -1.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.diagnostics = QStringLiteral("did not finish");
        return run;
    }
    // Death by a signal leaves this false. Under a wrapper it is the wrapper's exit that is seen.
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.messages
        = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.diagnostics = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString driverPath()
{
    return QStringLiteral(FAULT_DRIVER);
}

QStringList straceLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// In `write(5, "..."..., 4096) = 4096` this captures 5 and 4096; a failed call captures -1.
const QRegularExpression kTracedWrite(QStringLiteral("\\bwrite\\((\\d+),.*\\) = (-?\\d+)"));
// Takes fsync and fdatasync alike, but only calls that succeeded.
const QRegularExpression kTracedSync(QStringLiteral("\\bf(?:data)?sync\\((\\d+)\\)\\s*= 0"));

// The register's writes are those to the file that is synced first. A sanitized build
// makes write calls of its own, so the writes are told apart by their file, not counted.
QList<int> registerWrites(const Scene &scene, const QByteArray &before)
{
    const QString log = scene.scratchFile(QStringLiteral("count.log"));
    if (!scene.writeRegister(before))
        return {};
    const DriverRun run
        = scene.run({QStringLiteral("load-change-save")},
                    {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-o"), log,
                     QStringLiteral("-e"), QStringLiteral("trace=write,fdatasync,fsync")});
    // Any message means the save was not a clean one, so its positions would be of no use. An
    // empty list is the sign of failure.
    if (!run.finished || !run.messages.isEmpty())
        return {};
    QList<QPair<int, int>> writes; // position, file
    // Stays -1 when no sync is seen; no descriptor equals that, so the result is then empty.
    int synced = -1;
    // With writes to files 2, 5, 5 and 1 and a first sync of 5, the positions are 2 and 3. Later
    // syncs of other files change nothing.
    for (const QString &line : straceLog(log)) {
        if (const auto m = kTracedWrite.match(line); m.hasMatch())
            writes.append({int(writes.size()) + 1, m.captured(1).toInt()});
        else if (const auto m = kTracedSync.match(line); m.hasMatch() && synced < 0)
            synced = m.captured(1).toInt();
    }
    QList<int> positions;
    for (const auto &[position, file] : writes) {
        if (file == synced)
            positions.append(position);
    }
    return positions;
}

bool haveTool(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

bool isRoot()
{
    return ::geteuid() == 0;
}

bool inContinuousIntegration()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

// The output is handed over on failure too, with standard error mixed in. A command that cannot
// start or runs past a minute counts as failed.
bool runCommand(const QString &program, const QStringList &args, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool done = process.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace faults
