// tolvik_holder: starts the program as its own main() does, in the working folder, and quits
// once the main window is painted, printing how long that took and the peak memory of the
// process holding the register.
#include "MainWindowShown.h"
#include "PeakMemory.h"
#include "mainwindow/Unit1.h"
#include "platform/Clock.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/ScreenScale.h"

#include <QElapsedTimer>

#include <cstdio>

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
                QByteArray::number(startupSeconds, 'f', 6).constData(), bench::peakResidentBytes(),
                form1.vars().RecordCount);
    return 0;
}
