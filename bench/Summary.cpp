// Formatting of the summary table.
#include "Summary.h"

#include <charconv>
#include <cmath>
#include <iomanip>
#include <optional>

namespace bench {
namespace {

// Fixed-point digits with a full stop whatever the process locale: the benchmark's
// application sets the user's locale, and printf would write a comma under ru_RU.
std::string fixed(double value, int decimals)
{
    // Room for 64 characters: a value whose fixed-point digits do not fit makes to_chars report an
    // error, and the cell shows "?" instead.
    char text[64];
    const auto [end, error]
        = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

// Bytes come out in decimal megabytes, so 150e6 gives "150.0 MB"; seconds take the unit that suits
// their size, so 0.02 gives "20.00 ms".
std::string amount(double value, Unit unit)
{
    if (unit == Unit::Bytes)
        return fixed(value / 1e6, 1) + " MB";
    // The unit is chosen by absolute value, because differences can be negative: -0.005 becomes
    // "-5.00 ms", not microseconds.
    const double magnitude = std::fabs(value);
    if (magnitude >= 1)
        return fixed(value, 3) + " s";
    if (magnitude >= 1e-3)
        return fixed(value * 1e3, 2) + " ms";
    return fixed(value * 1e6, 1) + " us";
}

// Only the plus is added here; a minus already comes with the digits.
std::string signedAmount(double value, Unit unit)
{
    return (value >= 0 ? "+" : "") + amount(value, unit);
}

// The limit is a bare factor for TimesFloor, but an amount in the comparison's unit for AboveFloor
// and Absolute.
std::string targetText(const Comparison &comparison)
{
    switch (comparison.target) {
    case Target::None:
        return "-";
    case Target::TimesFloor:
        return "<= " + fixed(comparison.limit, 2) + "x floor";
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
        // A comparison without a floor gets 0.0, so that an empty optional below means a floor
        // that was named but has no result.
        const auto floor = withFloor ? results.value(comparison.floor) : std::optional(0.0);
        out << std::setw(28) << comparison.operation;
        // A row without figures leaves allMet alone, so a filtered run does not count as a miss.
        if (!measured || !floor) {
            out << "not run\n";
            continue;
        }
        const Verdict verdict = judge(comparison, *measured, *floor);
        allMet = allMet && verdict.met;
        // Each cell is joined into one string first, since setw pads only the next item written.
        out << std::setw(12) << amount(*measured, comparison.unit) << std::setw(30)
            << (withFloor ? comparison.floor.label + " " + amount(*floor, comparison.unit) : "-")
            << std::setw(11) << (withFloor ? fixed(verdict.ratio, 2) + "x" : "-") << std::setw(13)
            << (withFloor ? signedAmount(verdict.difference, comparison.unit) : "-")
            << std::setw(20) << targetText(comparison)
            << (!verdict.hasTarget ? "-"
                    : verdict.met  ? "met"
                                   : "MISSED")
            << "\n";
    }
    // std::left stays set on the caller's stream until it is changed back.
    out << std::right << std::flush;
    return allMet;
}

} // namespace bench
