// Fixture registers and the child-process runner.
#include "ToolFixtures.h"

#include "ChildProcesses.h"

#include <QDir>
#include <QProcess>

namespace toolfixtures {

// Builds registers in memory and runs the tool as a child process, so tests can compare exact
// bytes, output and exit codes. runTool starts the program and leaves the waiting to finishRun,
// which also serves tests that started a process themselves. Output sent to a file does not appear
// in run.out.
QStringList ticket(const QString &number, const QString &client)
{
    return recordbytes::ticket(number, client, QStringLiteral("Сервис «Мобайл»"),
                               QStringLiteral("Петров П.П."), QStringLiteral("050 111-22-33"));
}

QByteArray registerOf(const QList<QStringList> &tickets, qint32 counter)
{
    QByteArray bytes;
    for (const QStringList &fields : tickets)
        bytes += recordbytes::record(fields, counter);
    return bytes;
}

ToolRun runTool(const QStringList &arguments, const QString &folder, const QString &outputFile)
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(QStringLiteral(TOLVIK_REGISTER), arguments);
    return finishRun(process);
}

ToolRun finishRun(QProcess &process)
{
    ToolRun run;
    // False also when the program could not be started. The run then keeps its defaults, exitCode
    // -1 among them, so a test expecting 0 or 2 fails.
    if (!process.waitForFinished(120000)) {
        testsupport::killProcessTree(process);
        return run;
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace toolfixtures
