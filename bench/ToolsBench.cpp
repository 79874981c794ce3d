// tolvik-register's export, check and backup of the full register, beside reading and
// decoding the file, and beside copying it with a sync; the workbook export in a process of
// its own, as the user runs it.
#include "BenchRegisters.h"
#include "Comparisons.h"
#include "tools/BackupFolder.h"
#include "tools/CsvExport.h"
#include "tools/RegisterCheck.h"
#include "tools/RegisterInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::BenchRegisters;
using bench::timeOf;

// What "export" does with its output on standard output: every byte written.
bool writeToNowhere(const QByteArray &bytes)
{
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool written
        = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    if (fd >= 0)
        ::close(fd);
    return written;
}

void ExportCsv(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    for (auto _ : state) {
        const tools::FileBytes input = tools::readWholeFile(registers.fullFile());
        const QByteArray csv = tools::CsvWriter::exportRegister(input.bytes);
        if (!input.read() || !writeToNowhere(csv)) {
            state.SkipWithError("the register could not be exported");
            break;
        }
        state.counters["csv_bytes"] = double(csv.size());
    }
    state.SetBytesProcessed(state.iterations() * registers.fileSize());
}

// tolvik-register run as the user runs it, in a process of its own started through
// tolvik_measure: its wall time and its peak resident memory.
struct ToolFigures
{
    double seconds = 0;
    double peakResidentBytes = 0;
};

std::optional<ToolFigures> runTool(const QStringList &arguments)
{
    QProcess measure;
    measure.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    measure.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tolvik_measure"),
                  QStringList {QStringLiteral(TOLVIK_REGISTER_PROGRAM)} + arguments);
    if (!measure.waitForFinished(120000) || measure.exitStatus() != QProcess::NormalExit
        || measure.exitCode() != 0)
        return std::nullopt;
    static const QRegularExpression figures(
        QStringLiteral("seconds=([0-9.]+) peak_rss_bytes=([0-9]+) exit=([0-9]+)"));
    const QRegularExpressionMatch match = figures.match(QString::fromLatin1(measure.readAll()));
    if (!match.hasMatch() || match.captured(3) != u"0")
        return std::nullopt;
    return ToolFigures {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

// The workbook of the full register, all six sheets, beside the same program's CSV export of
// the same tickets to /dev/null: what the workbook costs over writing the tickets out.
void ExportXlsx(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    const QString out = registers.scratchFolder() + QStringLiteral("/tickets.xlsx");
    ToolFigures workbook, csv;
    for (auto _ : state) {
        const auto withWorkbook = runTool(
            {QStringLiteral("export"), registers.fullFile(), QStringLiteral("--output"), out});
        const auto withCsv = runTool({QStringLiteral("export"), registers.fullFile()});
        if (!withWorkbook || !withCsv) {
            state.SkipWithError("tolvik-register did not export the register");
            return;
        }
        state.SetIterationTime(withWorkbook->seconds);
        workbook.peakResidentBytes
            = std::max(workbook.peakResidentBytes, withWorkbook->peakResidentBytes);
        csv.seconds += withCsv->seconds;
        csv.peakResidentBytes = std::max(csv.peakResidentBytes, withCsv->peakResidentBytes);
    }
    using benchmark::Counter;
    state.counters["csv_s"] = Counter(csv.seconds, Counter::kAvgIterations);
    state.counters["peak_rss"]
        = Counter(workbook.peakResidentBytes, Counter::kDefaults, Counter::kIs1024);
    state.counters["csv_peak_rss"]
        = Counter(csv.peakResidentBytes, Counter::kDefaults, Counter::kIs1024);
    state.counters["xlsx_bytes"] = double(QFile(out).size());
}

void Check(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    for (auto _ : state) {
        const tools::FileBytes input = tools::readWholeFile(registers.fullFile());
        const tools::CheckReport report = tools::checkRegister(input.bytes);
        if (!input.read() || report.tickets != registers.ticketCount()) {
            state.SkipWithError("the register could not be checked");
            break;
        }
        benchmark::DoNotOptimize(report.findings.size());
    }
    state.SetBytesProcessed(state.iterations() * registers.fileSize());
}

// Runs a program to its end, its output to /dev/null; whether it exited with 0.
bool runToEnd(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// The daily backup as the shop's timer runs it: tolvik-register in a process of its own on
// the full register. Where a copy is written, the newest copy there differs from the
// register (the new copy is removed between runs); where it is unchanged, the newest copy
// already holds the same bytes, which the backup reads to compare and then leaves.
void Backup(benchmark::State &state, bool unchanged)
{
    const BenchRegisters &registers = BenchRegisters::get();
    const QString folder = registers.scratchFolder()
        + (unchanged ? QStringLiteral("/copies-same") : QStringLiteral("/copies"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QByteArray older = tools::readWholeFile(registers.fullFile()).bytes;
    if (!unchanged)
        older[older.size() - 1] = char(older[older.size() - 1] ^ 1);
    const QString oldName = [&] {
        const tools::BackupFolder copies(folder, registers.fullFile());
        const auto first = copies.store(older, 0600, QDateTime(QDate(2026, 12, 23), QTime(20, 0)));
        return first.status == tools::BackupFolder::Stored::Status::Written
            ? QFileInfo(first.path).fileName()
            : QString();
    }();
    if (oldName.isEmpty()) {
        state.SkipWithError("the older copy could not be written");
        return;
    }
    const std::vector<std::string> command
        = {TOLVIK_REGISTER_PROGRAM, "backup", local(registers.fullFile()), "--to", local(folder)};
    for (auto _ : state) {
        const bool done = runToEnd(command);
        state.PauseTiming();
        const tools::BackupFolder copies(folder, registers.fullFile());
        const QStringList names = copies.copies();
        if (!done || names.size() != (unchanged ? 1 : 2)) {
            state.SkipWithError("the backup did not do what it should");
            break;
        }
        for (const QString &name : names) {
            if (name != oldName)
                QFile::remove(copies.pathOf(name));
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * registers.fileSize());
}

// The least a backup needs: the register copied by coreutils' cp with no blocks shared, the
// copy and its folder synced.
void BackupFloorCopyAndSync(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    const QString folder = registers.scratchFolder() + QStringLiteral("/floor");
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/floor-copy.dat");
    const std::vector<std::string> command
        = {"cp", "--reflink=never", local(registers.fullFile()), local(copy)};
    for (auto _ : state) {
        bool copied = runToEnd(command);
        const int file = ::open(local(copy).c_str(), O_RDONLY | O_CLOEXEC);
        const int place = ::open(local(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        copied = copied && file >= 0 && place >= 0 && ::fsync(file) == 0 && ::fsync(place) == 0;
        if (file >= 0)
            ::close(file);
        if (place >= 0)
            ::close(place);
        state.PauseTiming();
        if (!copied) {
            state.SkipWithError("the register could not be copied");
            break;
        }
        QFile::remove(copy);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * registers.fileSize());
}

BENCHMARK(ExportCsv)->Name("Export/csv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExportXlsx)
    ->Name("Export/xlsx")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(Check)->Name("Check")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Backup, written, false)
    ->Name("Backup/written")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Backup, unchanged, true)
    ->Name("Backup/unchanged")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BackupFloorCopyAndSync)
    ->Name("Backup/floor:cp_and_fsync")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const bench::AddComparisons toolsComparisons({
    {"Export, CSV", timeOf("Export/csv"), timeOf("Open/floor:read_and_decode", "read+decode"),
     bench::Unit::Seconds, bench::Target::TimesFloor, 2.0},
    // The whole process, the register read in chunks: at most 1.5 s and 150 MB at its peak.
    {"Export, xlsx, own process", timeOf("Export/xlsx"),
     bench::counterOf("Export/xlsx", "csv_s", "CSV export"), bench::Unit::Seconds,
     bench::Target::Absolute, 1.5},
    {"Export, xlsx, peak memory", bench::counterOf("Export/xlsx", "peak_rss"),
     bench::counterOf("Export/xlsx", "csv_peak_rss", "CSV export"), bench::Unit::Bytes,
     bench::Target::Absolute, 150e6},
    {"Check", timeOf("Check"), timeOf("Open/floor:read_and_decode", "read+decode"),
     bench::Unit::Seconds, bench::Target::TimesFloor, 2.0},
    // The whole process, as the timer runs it, beside cp in a process of its own.
    {"Backup, copy written", timeOf("Backup/written"),
     timeOf("Backup/floor:cp_and_fsync", "cp+fsync"), bench::Unit::Seconds,
     bench::Target::TimesFloor, 1.2},
    {"Backup, newest copy the same", timeOf("Backup/unchanged"),
     timeOf("Backup/floor:cp_and_fsync", "cp+fsync"), bench::Unit::Seconds,
     bench::Target::TimesFloor, 1.2},
});

} // namespace
