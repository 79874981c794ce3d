// What the summary after the benchmark output sets side by side: each operation beside its
// floor on the same data, and the target the pair must meet.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// One figure of a run: a benchmark's real time per iteration, or one of its counters.
struct Figure
{
    std::string benchmark; // the name the benchmark was registered with
    std::string counter; // empty for the real time per iteration, in seconds
    std::string label; // how the summary names a floor
};

inline Figure timeOf(std::string benchmark, std::string label = {})
{
    return {std::move(benchmark), {}, std::move(label)};
}

inline Figure counterOf(std::string benchmark, std::string counter, std::string label = {})
{
    return {std::move(benchmark), std::move(counter), std::move(label)};
}

// For an operation shown on its own: nothing to set it beside. Only with Target::None or
// Target::Absolute.
inline Figure noFloor()
{
    return {};
}

inline bool hasFloor(const Figure &figure)
{
    return !figure.benchmark.empty();
}

enum class Unit { Seconds, Bytes };

enum class Target {
    None, // the pair is shown, nothing is required of it
    TimesFloor, // measured <= limit * floor
    AboveFloor, // measured <= floor + limit
    Absolute, // measured <= limit, whatever the floor
};

struct Comparison
{
    std::string operation;
    Figure measured;
    Figure floor;
    Unit unit = Unit::Seconds;
    Target target = Target::None;
    double limit = 0;
};

struct Verdict
{
    double ratio = 0; // measured / floor, 0 without a floor
    double difference = 0; // measured - floor
    bool hasTarget = false;
    bool met = true;
};

Verdict judge(const Comparison &comparison, double measured, double floor);

// Every comparison that the benchmark files have added, in the order they were added.
const std::vector<Comparison> &comparisons();

// A benchmark file adds its comparisons with a static object of this type, next to the
// benchmarks it registers.
struct AddComparisons
{
    AddComparisons(std::initializer_list<Comparison> added);
};

} // namespace bench
