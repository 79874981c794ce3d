// The program started in a process of its own, as the user starts it: its peak memory and
// its start-up time, with the full register and with an empty one, and beside the empty
// program a bare Qt window of the same size with a table and a menu, the floor of its first
// paint.
#include "BenchRegisters.h"
#include "Comparisons.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using bench::BenchRegisters;

// Measures the program from outside, by running tolvik_holder as a child process and parsing the
// figures it prints. Each iteration runs it once on the full register and once on the empty one,
// adding the results to two running sums. After the loop the sums become benchmark counters, which
// the comparisons at the end refer to by name, so the names in both places must agree.
struct HolderFigures
{
    double startupSeconds = 0;
    double peakResidentBytes = 0;
};

// Runs tolvik_holder, which starts the program in the folder and quits once its main window
// is painted, reporting what it measured and how many tickets the program read; or, with
// program "tolvik_bare_window", the bare window, which reports the same figures.
std::optional<HolderFigures> runHolder(const QString &folder, int expectedTickets,
                                       const QString &program = QStringLiteral("tolvik_holder"))
{
    QProcess holder;
    holder.setWorkingDirectory(folder);
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QCoreApplication::applicationDirPath() + u'/' + program, {});
    if (!holder.waitForFinished(120000) || holder.exitStatus() != QProcess::NormalExit
        || holder.exitCode() != 0)
        return std::nullopt;
    static const QRegularExpression figures(
        QStringLiteral("startup_seconds=([0-9.]+) peak_rss_bytes=([0-9]+) tickets=([0-9]+)"));
    const QRegularExpressionMatch match = figures.match(QString::fromLatin1(holder.readAll()));
    if (!match.hasMatch() || match.captured(3).toInt() != expectedTickets)
        return std::nullopt;
    return HolderFigures {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

void FreshProcess(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    HolderFigures full, empty, bare;
    for (auto _ : state) {
        const auto withFull = runHolder(registers.fullFolder(), registers.ticketCount());
        const auto withEmpty = runHolder(registers.emptyFolder(), 0);
        const auto bareWindow
            = runHolder(registers.emptyFolder(), 0, QStringLiteral("tolvik_bare_window"));
        if (!withFull || !withEmpty || !bareWindow) {
            state.SkipWithError("tolvik_holder did not start the program with the register");
            return;
        }
        bare.startupSeconds += bareWindow->startupSeconds;
        bare.peakResidentBytes += bareWindow->peakResidentBytes;
        full.startupSeconds += withFull->startupSeconds;
        full.peakResidentBytes += withFull->peakResidentBytes;
        empty.startupSeconds += withEmpty->startupSeconds;
        empty.peakResidentBytes += withEmpty->peakResidentBytes;
    }
    using benchmark::Counter;
    state.counters["startup_full_s"] = Counter(full.startupSeconds, Counter::kAvgIterations);
    state.counters["startup_empty_s"] = Counter(empty.startupSeconds, Counter::kAvgIterations);
    state.counters["startup_bare_s"] = Counter(bare.startupSeconds, Counter::kAvgIterations);
    state.counters["rss_bare"]
        = Counter(bare.peakResidentBytes, Counter::kAvgIterations, Counter::kIs1024);
    state.counters["rss_full"]
        = Counter(full.peakResidentBytes, Counter::kAvgIterations, Counter::kIs1024);
    state.counters["rss_empty"]
        = Counter(empty.peakResidentBytes, Counter::kAvgIterations, Counter::kIs1024);
    state.counters["rss_above_empty"] = Counter(full.peakResidentBytes - empty.peakResidentBytes,
                                                Counter::kAvgIterations, Counter::kIs1024);
    state.counters["file_size"]
        = Counter(double(registers.fileSize()), Counter::kDefaults, Counter::kIs1024);
}

// The count is fixed because each iteration starts two processes: six starts in all. Real time is
// used since this process mostly waits for its children.
BENCHMARK(FreshProcess)
    ->Name("FreshProcess")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

const bench::AddComparisons freshProcessComparisons({
    {"Start-up, own process", bench::counterOf("FreshProcess", "startup_full_s"),
     bench::counterOf("FreshProcess", "startup_empty_s", "empty"), bench::Unit::Seconds,
     bench::Target::AboveFloor, 0.02},
    {"First paint, empty program", bench::counterOf("FreshProcess", "startup_empty_s"),
     bench::counterOf("FreshProcess", "startup_bare_s", "bare Qt window"), bench::Unit::Seconds,
     bench::Target::TimesFloor, 1.3},
    {"Peak memory, empty program", bench::counterOf("FreshProcess", "rss_empty"),
     bench::counterOf("FreshProcess", "rss_bare", "bare Qt window"), bench::Unit::Bytes,
     bench::Target::AboveFloor, 5e6},
    {"Peak memory above empty", bench::counterOf("FreshProcess", "rss_above_empty"),
     bench::counterOf("FreshProcess", "file_size", "file size"), bench::Unit::Bytes,
     bench::Target::TimesFloor, 0.2},
});

} // namespace
