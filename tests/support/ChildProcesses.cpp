// Child processes on POSIX: a killed process's own children are left to it (the tests start
// programs that start none); no list of descendants is kept.
#include "ChildProcesses.h"

namespace testsupport {

void keepChildProcessesWithThisProgram() { }

QStringList childProcessesAlive()
{
    return {};
}

void endChildProcesses() { }

bool killProcessTree(QProcess &process)
{
    process.kill();
    return process.state() == QProcess::NotRunning || process.waitForFinished();
}

} // namespace testsupport
