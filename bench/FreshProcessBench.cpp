// The program started in a process of its own, as the user starts it: its peak memory and
// its start-up time, with the full register and with an empty one.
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
// is painted, reporting what it measured and how many tickets the program read.
std::optional<HolderFigures> runHolder(const QString &folder, int expectedTickets)
{
    QProcess holder;
    holder.setWorkingDirectory(folder);
    // The child's error output goes straight to this process's own, so its messages stay visible
    // and do not mix with the text parsed below.
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tolvik_holder"), {});
    // The wait fails after two minutes or when the process did not start; the other two tests
    // catch a crash and a non-zero exit code.
    if (!holder.waitForFinished(120000) || holder.exitStatus() != QProcess::NormalExit
        || holder.exitCode() != 0)
        return std::nullopt;
    static const QRegularExpression figures(
        QStringLiteral("startup_seconds=([0-9.]+) peak_rss_bytes=([0-9]+) tickets=([0-9]+)"));
    const QRegularExpressionMatch match = figures.match(QString::fromLatin1(holder.readAll()));
    // The ticket count shows that the child really read the register in the given folder; figures
    // for a different count are discarded.
    if (!match.hasMatch() || match.captured(3).toInt() != expectedTickets)
        return std::nullopt;
    return HolderFigures {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

void FreshProcess(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    HolderFigures full, empty;
    for (auto _ : state) {
        const auto withFull = runHolder(registers.fullFolder(), registers.ticketCount());
        const auto withEmpty = runHolder(registers.emptyFolder(), 0);
        if (!withFull || !withEmpty) {
            // Returning here leaves the counters unset, so no partial sums are reported.
            state.SkipWithError("tolvik_holder did not start the program with the register");
            return;
        }
        full.startupSeconds += withFull->startupSeconds;
        full.peakResidentBytes += withFull->peakResidentBytes;
        empty.startupSeconds += withEmpty->startupSeconds;
        empty.peakResidentBytes += withEmpty->peakResidentBytes;
    }
    using benchmark::Counter;
    // kAvgIterations divides the sum by the number of iterations: starts of 0.3, 0.3 and 0.6 s are
    // reported as 0.4 s.
    state.counters["startup_full_s"] = Counter(full.startupSeconds, Counter::kAvgIterations);
    state.counters["startup_empty_s"] = Counter(empty.startupSeconds, Counter::kAvgIterations);
    state.counters["rss_full"]
        = Counter(full.peakResidentBytes, Counter::kAvgIterations, Counter::kIs1024);
    state.counters["rss_empty"]
        = Counter(empty.peakResidentBytes, Counter::kAvgIterations, Counter::kIs1024);
    // The difference of the two sums, divided by the iterations, equals the average of the
    // differences.
    state.counters["rss_above_empty"] = Counter(full.peakResidentBytes - empty.peakResidentBytes,
                                                Counter::kAvgIterations, Counter::kIs1024);
    // The file size is a single value, not a sum, so it is not averaged.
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

// Start-up with the full register may take at most 20 ms longer than with the empty one. Memory
// above the empty case may reach a fifth of the file size: 2 MB for a 10 MB file.
const bench::AddComparisons freshProcessComparisons({
    {"Start-up, own process", bench::counterOf("FreshProcess", "startup_full_s"),
     bench::counterOf("FreshProcess", "startup_empty_s", "empty"), bench::Unit::Seconds,
     bench::Target::AboveFloor, 0.02},
    {"Peak memory above empty", bench::counterOf("FreshProcess", "rss_above_empty"),
     bench::counterOf("FreshProcess", "file_size", "file size"), bench::Unit::Bytes,
     bench::Target::TimesFloor, 0.2},
});

} // namespace
