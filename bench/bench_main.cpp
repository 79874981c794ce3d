// tolvik_bench [--tickets=N] [Google Benchmark options]: the benchmarks on a register of N
// made-up tickets (the full table unless told), followed by the summary of each operation
// beside its floor. On the full table a missed target fails the run, so that it can gate a
// change.
#include "BenchRegisters.h"
#include "CollectingReporter.h"
#include "Summary.h"
#include "platform/widgets/Application.h"
#include "register/TicketColumns.h"

#include <QDateTime>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

constexpr const char kTicketsOption[] = "--tickets=";
// The exit status of a full-size run that missed a target, told apart from a failed run (1)
// and from wrong arguments (2).
constexpr int kTargetMissed = 3;

// Takes --tickets=N out of the arguments, so that Google Benchmark sees only its own.
bool takeTicketCount(int &argc, char **argv, int &count)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kTicketsOption, std::strlen(kTicketsOption)) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        const QString value = QString::fromLocal8Bit(argv[i] + std::strlen(kTicketsOption));
        bool isNumber = false;
        count = value.toInt(&isNumber);
        if (!isNumber || count < 0 || count > tickets::kMaxTickets)
            return false;
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int ticketCount = tickets::kMaxTickets;
    if (!takeTicketCount(argc, argv, ticketCount)) {
        std::fprintf(stderr, "tolvik_bench: --tickets takes a number from 0 to %d\n",
                     tickets::kMaxTickets);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    // The windows are measured without a screen unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int appArgc = 1;
    platform::Application app(appArgc, argv);

    QString error;
    if (!bench::BenchRegisters::create(ticketCount, &error)) {
        std::fprintf(stderr, "tolvik_bench: %s\n", qPrintable(error));
        return 1;
    }
    const bench::BenchRegisters &registers = bench::BenchRegisters::get();

    std::unique_ptr<benchmark::BenchmarkReporter> display(
        benchmark::CreateDefaultDisplayReporter());
    bench::CollectingReporter results(*display);
    benchmark::RunSpecifiedBenchmarks(&results);
    benchmark::Shutdown();
    bool allMet = true;
    if (results.anyRun()) {
        const bench::RunDescription run {
            registers.ticketCount(), registers.fileSize(), QThread::idealThreadCount(),
            QDateTime::currentDateTime().toString(Qt::ISODate).toStdString()};
        allMet = bench::printSummary(std::cout, results, run);
    }
    if (results.anyFailed()) {
        std::fprintf(stderr, "tolvik_bench: a benchmark failed\n");
        return 1;
    }
    if (allMet)
        return 0;
    // The targets are set for the full table; a smaller register only shows the figures.
    if (registers.ticketCount() < tickets::kMaxTickets) {
        std::fprintf(stderr,
                     "tolvik_bench: a target was missed, but on %d tickets only; the "
                     "verdict counts on the full table\n",
                     registers.ticketCount());
        return 0;
    }
    std::fprintf(stderr, "tolvik_bench: a target was missed\n");
    return kTargetMissed;
}
