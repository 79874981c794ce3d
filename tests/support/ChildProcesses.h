// Processes a test program starts: a killed child takes the processes it started with it, and
// nothing a test started outlives the test program (where the system can say so).
#pragma once

#include <QProcess>
#include <QStringList>

namespace testsupport {

// Called by the test main before the first test: from then on every process this program
// starts, and every process those start, ends at the latest when this program ends.
void keepChildProcessesWithThisProgram();

// The processes started by this program, directly or not, that are still running, each as
// "name (id)". Empty where the system keeps no such list.
QStringList childProcessesAlive();

// Ends every process childProcessesAlive() names and waits until they are gone.
void endChildProcesses();

// Kills the process and every process it started (on Windows a console program's console
// host, which would otherwise stay behind and keep the test's output open), and waits
// until the process has ended; false if it did not end.
bool killProcessTree(QProcess &process);

} // namespace testsupport
