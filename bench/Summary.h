// The table after the benchmark output: each operation, its floor, their ratio and whether
// the target is met.
#pragma once

#include "CollectingReporter.h"

#include <ostream>
#include <string>

namespace bench {

struct RunDescription
{
    int ticketCount = 0;
    long long fileSize = 0;
    int cores = 0;
    std::string date;
};

// Returns false when a target was missed.
bool printSummary(std::ostream &out, const CollectingReporter &results, const RunDescription &run);

} // namespace bench
