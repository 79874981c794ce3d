// The period report over the full register in each of its modes, beside the same sums over a
// plain array of the return dates, costs and charges.
#include "BenchRegisters.h"
#include "Comparisons.h"
#include "platform/TextFormats.h"
#include "register/TicketContents.h"
#include "reports/PeriodReport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using bench::BenchRegisters;
using namespace tickets;

// A period as the report dialog's three fields give it.
struct Period
{
    // Day and month keep this value when the period is wider than they are: a month report has no
    // day, a year report has neither.
    QString day = QString::fromUtf16(tickets::kNoChoice);
    QString month = QString::fromUtf16(tickets::kNoChoice);
    QString year;
    // The part of a return date (DD.MM.YYYY) that falls in the period.
    qsizetype keyFrom = 6;
    // The end of the date from keyFrom on, compared with the same part of each return date.
    QString key;
};

enum class Mode { Day, Month, Year };

struct ReportedRegister
{
    TicketContents reg;
    QString returnDate; // a return date in the middle of the register: the period reported
    // Stays false when the register does not read back whole or the search finds no return date;
    // the benchmarks then skip themselves.
    bool ready = false;
};

// The register is loaded on the first call and shared by the report and floor benchmarks of all
// modes. A failed load is kept too, with ready false, and is not tried again.
const ReportedRegister &reportedRegister()
{
    static const std::unique_ptr<ReportedRegister> reported = [] {
        auto made = std::make_unique<ReportedRegister>();
        const BenchRegisters &registers = BenchRegisters::get();
        if (!registers.openFull(made->reg))
            return made;
        // Rows count from 1. Ten tickets start the search at row 5; a single ticket gives 1 / 2 =
        // 0, which qMax raises to row 1. Rows with an empty return date are passed over.
        for (int row = qMax(1, registers.ticketCount() / 2); row <= registers.ticketCount();
             ++row) {
            const QString date = made->reg.table.cell(colReturnDate, row);
            if (!date.isEmpty()) {
                made->returnDate = date;
                made->ready = true;
                break;
            }
        }
        return made;
    }();
    return *reported;
}

// Cuts the fields by their fixed positions in DD.MM.YYYY. For 12.05.2023, Day gives day 12, month
// 05, year 2023 and the whole date as key; Month gives the key 05.2023, and Year gives 2023. The
// date needs at least two characters, which first(2) requires.
Period periodOf(const QString &date, Mode mode)
{
    Period period;
    period.year = date.mid(6, 4);
    if (mode != Mode::Year) {
        period.month = date.mid(3, 2);
        period.keyFrom = 3;
    }
    if (mode == Mode::Day) {
        period.day = date.first(2);
        period.keyFrom = 0;
    }
    period.key = date.mid(period.keyFrom);
    return period;
}

// The floor: the three cells the report reads, in one plain array, the rows it examines.
struct PlainReturn
{
    QString date;
    QString cost;
    QString charged;
};

struct PlainTotals
{
    int count = 0;
    long long costSum = 0;
    long long chargedSum = 0;
};

PlainTotals plainSums(const std::vector<PlainReturn> &returns, const Period &period)
{
    PlainTotals totals;
    for (const PlainReturn &r : returns) {
        // Comparing the end of the date covers all three modes with one test. A ticket without a
        // return date gives an empty view, which does not match a key taken from a full date.
        if (QStringView(r.date).mid(period.keyFrom) != period.key)
            continue;
        ++totals.count;
        // toInt() returns 0 for a cell that is empty or not a number, so such a cell adds nothing
        // to the sum.
        totals.costSum += QStringView(r.cost).toInt();
        totals.chargedSum += QStringView(r.charged).toInt();
    }
    return totals;
}

std::vector<PlainReturn> plainReturns(const TicketContents &reg)
{
    std::vector<PlainReturn> returns;
    // Goes one row past the last ticket: with 100 tickets the array has 101 entries.
    for (int row = 1; row <= reg.vars.RecordCount + 1; ++row)
        returns.push_back({reg.table.cell(colReturnDate, row), reg.table.cell(colCost, row),
                           reg.table.cell(colCharged, row)});
    return returns;
}

// The report and the floor did the same work: the same tickets, the same sums.
bool sameAsPlainSums(const reports::PeriodReportTexts &texts, const PlainTotals &totals)
{
    const QString money = QStringLiteral(" грн. (руб.)");
    // A count of zero is refused, since matching empty totals would prove nothing. The numbers
    // pass through the same formatting as the expected texts, so the check depends on the exact
    // unit suffixes too.
    return totals.count > 0
        && texts.count == platform::NumberText(qint64(totals.count)) + QStringLiteral(" шт.")
        && texts.costSum == platform::NumberText(double(totals.costSum)) + money
        && texts.chargedSum == platform::NumberText(double(totals.chargedSum)) + money;
}

void Report(benchmark::State &state, Mode mode)
{
    const ReportedRegister &reported = reportedRegister();
    if (!reported.ready) {
        state.SkipWithError("the register has no handed-back ticket to report on");
        return;
    }
    const Period period = periodOf(reported.returnDate, mode);
    reports::PeriodReportTexts texts;
    for (auto _ : state) {
        // The result is kept outside the loop so that the last one can be labelled and checked
        // once timing is over.
        texts = reports::PeriodReport(reported.reg.table, reported.reg.vars.RecordCount, period.day,
                                      period.month, period.year);
    }
    state.SetLabel(texts.count.toStdString());
    if (!sameAsPlainSums(texts, plainSums(plainReturns(reported.reg), period)))
        state.SkipWithError("the report did not sum up the handed-back tickets of the period");
}

void ReportFloor(benchmark::State &state, Mode mode)
{
    const ReportedRegister &reported = reportedRegister();
    if (!reported.ready) {
        state.SkipWithError("the register has no handed-back ticket to report on");
        return;
    }
    // The cells are copied before the loop, so the floor times just the scan, the number parsing
    // and the sums.
    const std::vector<PlainReturn> returns = plainReturns(reported.reg);
    const Period period = periodOf(reported.returnDate, mode);
    for (auto _ : state) {
        const PlainTotals totals = plainSums(returns, period);
        // Keeps the compiler from dropping a calculation whose result is otherwise unused.
        benchmark::DoNotOptimize(totals);
    }
}

struct ModeName
{
    Mode mode;
    const char *name;
};

constexpr ModeName kModes[] = {{Mode::Day, "day"}, {Mode::Month, "month"}, {Mode::Year, "year"}};

std::string reportName(const ModeName &mode)
{
    return std::string("Report/") + mode.name;
}

std::string floorName(const ModeName &mode)
{
    return reportName(mode) + "/floor:plain_array";
}

// Initialising this constant registers the benchmarks before main() runs. Each floor is registered
// ahead of its report.
const bool registered = [] {
    for (const ModeName &mode : kModes) {
        benchmark::RegisterBenchmark(floorName(mode).c_str(), ReportFloor, mode.mode)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(reportName(mode).c_str(), Report, mode.mode)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

// In seconds, as the reporter stores times, although the benchmarks display microseconds: 5 ms for
// one report.
constexpr double kReportLimit = 5e-3;

// Both names come from the functions used at registration, so the lookup in the results finds
// them. The target is absolute, so the plain array is shown beside the report but does not affect
// the verdict.
bench::Comparison reportComparison(const ModeName &mode)
{
    return {std::string("Period report, ") + mode.name,
            bench::timeOf(reportName(mode)),
            bench::timeOf(floorName(mode), "plain array"),
            bench::Unit::Seconds,
            bench::Target::Absolute,
            kReportLimit};
}

const bench::AddComparisons reportComparisons({
    reportComparison(kModes[0]),
    reportComparison(kModes[1]),
    reportComparison(kModes[2]),
});

} // namespace
