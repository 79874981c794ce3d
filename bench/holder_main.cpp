// tolvik_holder: starts the program as its own main() does, in the working folder, and quits
// once the main window is painted, printing how long that took and the peak memory of the
// process holding the register.
#include "MainWindowShown.h"
#include "mainwindow/Unit1.h"
#include "platform/Clock.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/ScreenScale.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

#include <sys/resource.h>

namespace {

// The peak resident memory of this program. On Linux the high-water mark of the process's own
// memory: getrusage() would report the benchmark's, which this process was forked from, when
// that is larger.
long long peakResidentBytes()
{
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return 0;
#else
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
#ifdef Q_OS_DARWIN
    return usage.ru_maxrss;
#else
    return usage.ru_maxrss * 1024LL;
#endif
#endif
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    platform::chooseScreenScale(argc, argv, mainwindow::kMainWindowFrame.size());
    platform::Application app(argc, argv);
    mainwindow::TForm1 form1(platform::Clock::system());
    if (!bench::showMainWindow(form1))
        return 1;
    const double startupSeconds = sinceStart.nsecsElapsed() / 1e9;
    // QByteArray::number writes a full stop whatever the locale the application has set.
    std::printf("startup_seconds=%s peak_rss_bytes=%lld tickets=%d\n",
                QByteArray::number(startupSeconds, 'f', 6).constData(), peakResidentBytes(),
                form1.vars().RecordCount);
    return 0;
}
