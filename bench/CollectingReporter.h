// Passes the runs on to the usual display and keeps their figures for the summary.
#pragma once

#include "Comparisons.h"

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>

namespace bench {

class CollectingReporter : public benchmark::BenchmarkReporter
{
public:
    explicit CollectingReporter(benchmark::BenchmarkReporter &display);

    bool ReportContext(const Context &context) override;
    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

    // The figure of the last run of its benchmark; with repetitions, their median. Empty when
    // the benchmark did not run or failed.
    std::optional<double> value(const Figure &figure) const;
    bool anyRun() const { return !m_results.empty(); }
    bool anyFailed() const { return m_anyFailed; }

private:
    struct Result
    {
        double realSeconds = 0;
        std::map<std::string, double> counters;
        bool fromMedian = false;
    };

    benchmark::BenchmarkReporter &m_display;
    std::map<std::string, Result> m_results;
    bool m_anyFailed = false;
};

} // namespace bench
