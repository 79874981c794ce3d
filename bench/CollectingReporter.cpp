// Keeping the figures of each run.
#include "CollectingReporter.h"

namespace bench {

// Stands between the benchmark library and another reporter: it passes the calls on unchanged and
// stores the figures of successful runs by benchmark name, for value() to look up afterwards. The
// display is held by reference and must outlive this object.
CollectingReporter::CollectingReporter(benchmark::BenchmarkReporter &display)
    : m_display(display)
{
}

bool CollectingReporter::ReportContext(const Context &context)
{
    return m_display.ReportContext(context);
}

void CollectingReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        if (run.error_occurred) {
            m_anyFailed = true;
            continue;
        }
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median)
            continue;
        // function_name is the registered name without the suffixes the library adds for settings
        // such as iterations or real time, so it matches the plain name in a Figure.
        Result &result = m_results[run.run_name.function_name];
        // A stored median is not overwritten by a single repetition.
        if (result.fromMedian && !median)
            continue;
        result.fromMedian = median;
        // The adjusted time is in the run's own unit: 250 in milliseconds, divided by 1000, is
        // stored as 0.25.
        result.realSeconds
            = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto &[name, counter] : run.counters)
            result.counters[name] = counter.value;
    }
    m_display.ReportRuns(runs);
}

void CollectingReporter::Finalize()
{
    m_display.Finalize();
}

std::optional<double> CollectingReporter::value(const Figure &figure) const
{
    const auto found = m_results.find(figure.benchmark);
    if (found == m_results.end())
        return std::nullopt;
    if (figure.counter.empty())
        return found->second.realSeconds;
    const auto counter = found->second.counters.find(figure.counter);
    if (counter == found->second.counters.end())
        return std::nullopt;
    return counter->second;
}

} // namespace bench
