// tolvik-register's export, check and backup of the full register, beside reading and
// decoding the file, and beside copying it with a sync; the exports in a process of their
// own, as the user runs them, the CSV beside a plain C program that writes the same bytes.
#include "BenchRegisters.h"
#include "Comparisons.h"
#include "register/RegisterFile.h"
#include "register/TicketColumns.h"
#include "register/TicketContents.h"
#include "tools/BackupFolder.h"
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

// tolvik-register run as the user runs it, in a process of its own started through
// tolvik_measure: its wall time and its peak resident memory.
struct ToolFigures
{
    double seconds = 0;
    double peakResidentBytes = 0;
};

// A program run through tolvik_measure, its output to /dev/null.
std::optional<ToolFigures> runMeasured(const QString &program, const QStringList &arguments)
{
    QProcess measure;
    measure.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    measure.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tolvik_measure"),
                  QStringList {program} + arguments);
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

std::optional<ToolFigures> runTool(const QStringList &arguments)
{
    return runMeasured(QStringLiteral(TOLVIK_REGISTER_PROGRAM), arguments);
}

// The CSV of the full register to standard output, as the user runs it, beside the plain C
// program that writes the same bytes (bench/csv_floor.c), each pair run one after the other.
void ExportCsv(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    double floorSeconds = 0;
    for (auto _ : state) {
        const auto csv = runTool({QStringLiteral("export"), registers.fullFile()});
        const auto floor = runMeasured(QCoreApplication::applicationDirPath()
                                           + QStringLiteral("/tolvik_csv_floor"),
                                       {registers.fullFile()});
        if (!csv || !floor) {
            state.SkipWithError("the register could not be exported");
            return;
        }
        state.SetIterationTime(csv->seconds);
        floorSeconds += floor->seconds;
    }
    state.counters["floor_s"]
        = benchmark::Counter(floorSeconds, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * registers.fileSize());
}

// The full register with no phone handed back, so that «В мастерской» lists every ticket:
// written once, into the scratch folder.
QString waitingRegister()
{
    static const QString file = [] {
        const BenchRegisters &registers = BenchRegisters::get();
        const QString folder = registers.scratchFolder() + QStringLiteral("/waiting");
        QDir().mkpath(folder);
        tickets::TicketContents reg;
        if (!registers.openFull(reg))
            return QString();
        for (int row = 1; row <= registers.ticketCount(); ++row)
            reg.table.setCell(tickets::colReturnDate, row, QString());
        const QString path = folder + QStringLiteral("/base.dat");
        return tickets::RegisterFile(path).save(reg.table, reg.vars) ? path : QString();
    }();
    return file;
}

// The workbook of a register, all six sheets, beside the same program's CSV export of the
// same tickets to /dev/null: what the workbook costs over writing the tickets out. waiting:
// the register in which no phone was handed back.
void ExportXlsx(benchmark::State &state, bool waiting)
{
    const BenchRegisters &registers = BenchRegisters::get();
    const QString file = waiting ? waitingRegister() : registers.fullFile();
    if (file.isEmpty()) {
        state.SkipWithError("the register with no phone handed back could not be written");
        return;
    }
    const QString out = registers.scratchFolder() + QStringLiteral("/tickets.xlsx");
    ToolFigures workbook, csv;
    for (auto _ : state) {
        const auto withWorkbook
            = runTool({QStringLiteral("export"), file, QStringLiteral("--output"), out});
        const auto withCsv = runTool({QStringLiteral("export"), file});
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

BENCHMARK(ExportCsv)
    ->Name("Export/csv")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);
BENCHMARK_CAPTURE(ExportXlsx, full, false)
    ->Name("Export/xlsx")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(ExportXlsx, none_handed_back, true)
    ->Name("Export/xlsx:none_handed_back")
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
    {"Export, CSV, own process", timeOf("Export/csv"),
     bench::counterOf("Export/csv", "floor_s", "C floor"), bench::Unit::Seconds,
     bench::Target::TimesFloor, 1.8},
    // The whole process, the register read twice in chunks and the workbook written into the
    // file as it is made: at most 0.6 s and 40 MB at its peak, whatever the register holds.
    {"Export, xlsx, own process", timeOf("Export/xlsx"),
     bench::counterOf("Export/xlsx", "csv_s", "CSV export"), bench::Unit::Seconds,
     bench::Target::Absolute, 0.6},
    {"Export, xlsx, peak memory", bench::counterOf("Export/xlsx", "peak_rss"),
     bench::counterOf("Export/xlsx", "csv_peak_rss", "CSV export"), bench::Unit::Bytes,
     bench::Target::Absolute, 40e6},
    {"Export, xlsx, none handed back", timeOf("Export/xlsx:none_handed_back"),
     bench::counterOf("Export/xlsx:none_handed_back", "csv_s", "CSV export"), bench::Unit::Seconds,
     bench::Target::Absolute, 0.6},
    {"Export, xlsx, none handed back, peak memory",
     bench::counterOf("Export/xlsx:none_handed_back", "peak_rss"),
     bench::counterOf("Export/xlsx:none_handed_back", "csv_peak_rss", "CSV export"),
     bench::Unit::Bytes, bench::Target::Absolute, 40e6},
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
