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

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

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

// Each backup finds an older copy that differs from the register, as a daily backup does,
// reads it to compare, and writes a new copy; the new copy is removed between iterations.
void Backup(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    const QString folder = registers.scratchFolder() + QStringLiteral("/copies");
    QDir().mkpath(folder);
    QByteArray older = tools::readWholeFile(registers.fullFile()).bytes;
    older[older.size() - 1] = char(older[older.size() - 1] ^ 1);
    const tools::BackupFolder copies(folder, registers.fullFile());
    const QDateTime yesterday(QDate(2026, 12, 23), QTime(20, 0));
    // Google Benchmark runs this function more than once: the copy may be there already.
    const auto first = copies.store(older, 0600, yesterday);
    if (first.status == tools::BackupFolder::Stored::Status::Failed) {
        state.SkipWithError(first.error.toStdString().c_str());
        return;
    }
    const QDateTime today(QDate(2026, 12, 24), QTime(20, 0));
    for (auto _ : state) {
        const tools::FileBytes input = tools::readWholeFile(registers.fullFile());
        const auto stored = copies.store(input.bytes, input.mode, today);
        state.PauseTiming();
        if (stored.status != tools::BackupFolder::Stored::Status::Written) {
            state.SkipWithError("the copy could not be written");
            break;
        }
        QFile::remove(stored.path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * registers.fileSize());
}

// The least a backup needs: the register read and written to a new file, with a sync.
void BackupFloorCopyAndSync(benchmark::State &state)
{
    const BenchRegisters &registers = BenchRegisters::get();
    const QString copy = registers.scratchFolder() + QStringLiteral("/floor-copy.dat");
    for (auto _ : state) {
        QFile source(registers.fullFile());
        QFile target(copy);
        if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
            || !target.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            state.SkipWithError("the register could not be copied");
            break;
        }
        const QByteArray bytes = source.readAll();
        const bool copied = target.write(bytes) == bytes.size() && ::fsync(target.handle()) == 0;
        target.close();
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
BENCHMARK(Backup)->Name("Backup")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BackupFloorCopyAndSync)
    ->Name("Backup/floor:copy_and_fsync")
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
    {"Backup", timeOf("Backup"), timeOf("Backup/floor:copy_and_fsync", "copy+fsync"),
     bench::Unit::Seconds, bench::Target::TimesFloor, 1.5},
});

} // namespace
