// Start-up to the painted main window, with the full register and with an empty one.
#include "BenchRegisters.h"
#include "Comparisons.h"
#include "MainWindowShown.h"
#include "mainwindow/Unit1.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench::BenchRegisters;

// Everything the program does from creating its windows to the main window on the screen,
// in the folder given; the windows are taken down again outside the measured time.
void startUp(benchmark::State &state, const QString &folder, int expectedTickets)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    for (auto _ : state) {
        auto form1 = std::make_unique<mainwindow::TForm1>(platform::Clock::system());
        const bool shown = bench::showMainWindow(*form1);
        state.PauseTiming();
        if (!shown || form1->vars().RecordCount != expectedTickets) {
            state.SkipWithError("the main window did not come up with the register");
            break;
        }
        form1.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    QDir::setCurrent(previous);
}

void StartupFullRegister(benchmark::State &state)
{
    startUp(state, BenchRegisters::get().fullFolder(), BenchRegisters::get().ticketCount());
}

void StartupEmptyRegister(benchmark::State &state)
{
    startUp(state, BenchRegisters::get().emptyFolder(), 0);
}

BENCHMARK(StartupEmptyRegister)
    ->Name("Startup/floor:empty_register")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(StartupFullRegister)->Name("Startup")->Unit(benchmark::kMillisecond)->UseRealTime();

const bench::AddComparisons startupComparisons({
    {"Start-up to painted window", bench::timeOf("Startup"),
     bench::timeOf("Startup/floor:empty_register", "empty"), bench::Unit::Seconds,
     bench::Target::AboveFloor, 0.02},
});

} // namespace
