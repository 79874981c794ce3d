// The list of comparisons and the verdict on one of them.
#include "Comparisons.h"

namespace bench {
namespace {

// Collects the comparisons that static AddComparisons objects supply and judges measured figures
// against their targets. The list is a local static, built on the first call, so static objects in
// other source files can add to it whichever of them is initialised first.
std::vector<Comparison> &registry()
{
    static std::vector<Comparison> all;
    return all;
}

} // namespace

Verdict judge(const Comparison &comparison, double measured, double floor)
{
    Verdict verdict;
    // A zero floor gives ratio 0 instead of a division by zero.
    verdict.ratio = floor > 0 ? measured / floor : 0;
    verdict.difference = measured - floor;
    verdict.hasTarget = comparison.target != Target::None;
    switch (comparison.target) {
    case Target::None:
        break;
    case Target::TimesFloor:
        // With limit 1.1 and a floor of 10 ms, anything up to and including 11 ms passes.
        verdict.met = measured <= comparison.limit * floor;
        break;
    case Target::AboveFloor:
        verdict.met = measured <= floor + comparison.limit;
        break;
    case Target::Absolute:
        verdict.met = measured <= comparison.limit;
        break;
    }
    return verdict;
}

const std::vector<Comparison> &comparisons()
{
    return registry();
}

AddComparisons::AddComparisons(std::initializer_list<Comparison> added)
{
    registry().insert(registry().end(), added);
}

} // namespace bench
