// Formatting of the summary table.
#include "Summary.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <optional>

namespace bench {
namespace {

std::string format(const char *pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string amount(double value, Unit unit)
{
    if (unit == Unit::Bytes)
        return format("%.1f MB", value / 1e6);
    const double magnitude = std::fabs(value);
    if (magnitude >= 1)
        return format("%.3f s", value);
    if (magnitude >= 1e-3)
        return format("%.2f ms", value * 1e3);
    return format("%.1f us", value * 1e6);
}

std::string signedAmount(double value, Unit unit)
{
    return (value >= 0 ? "+" : "") + amount(value, unit);
}

std::string targetText(const Comparison &comparison)
{
    switch (comparison.target) {
    case Target::None:
        return "-";
    case Target::TimesFloor:
        return format("<= %.2fx floor", comparison.limit);
    case Target::AboveFloor:
        return "<= floor " + signedAmount(comparison.limit, comparison.unit);
    case Target::Absolute:
        return "<= " + amount(comparison.limit, comparison.unit);
    }
    return {};
}

} // namespace

bool printSummary(std::ostream &out, const CollectingReporter &results, const RunDescription &run)
{
    out << "\nSummary: " << run.ticketCount << " tickets, base.dat " << run.fileSize << " bytes, "
        << run.cores << " cores, " << run.date << "\n\n";
    out << std::left << std::setw(28) << "Operation" << std::setw(12) << "Measured" << std::setw(30)
        << "Floor" << std::setw(11) << "Ratio" << std::setw(13) << "Difference" << std::setw(20)
        << "Target"
        << "Result\n";

    bool allMet = true;
    for (const Comparison &comparison : comparisons()) {
        const bool withFloor = hasFloor(comparison.floor);
        const auto measured = results.value(comparison.measured);
        const auto floor = withFloor ? results.value(comparison.floor) : std::optional(0.0);
        out << std::setw(28) << comparison.operation;
        if (!measured || !floor) {
            out << "not run\n";
            continue;
        }
        const Verdict verdict = judge(comparison, *measured, *floor);
        allMet = allMet && verdict.met;
        out << std::setw(12) << amount(*measured, comparison.unit) << std::setw(30)
            << (withFloor ? comparison.floor.label + " " + amount(*floor, comparison.unit) : "-")
            << std::setw(11) << (withFloor ? format("%.2fx", verdict.ratio) : "-") << std::setw(13)
            << (withFloor ? signedAmount(verdict.difference, comparison.unit) : "-")
            << std::setw(20) << targetText(comparison)
            << (!verdict.hasTarget ? "-"
                    : verdict.met  ? "met"
                                   : "MISSED")
            << "\n";
    }
    out << std::right << std::flush;
    return allMet;
}

} // namespace bench
