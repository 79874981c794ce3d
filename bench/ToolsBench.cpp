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

BENCHMARK(ExportCsv)->Name("Export/csv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExportXlsx)
    ->Name("Export/xlsx")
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
    {"Backup", timeOf("Backup"), timeOf("Backup/floor:copy_and_fsync", "copy+fsync"),
     bench::Unit::Seconds, bench::Target::TimesFloor, 1.5},
});

} // namespace
