#include "FallAnalysis.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MG_PER_G = 1000.0;

bool Falling(const TriggerSample& sample, double thresholdMg, const DataFormat& format)
{
    const int16_t axes[] = {sample.x, sample.y, sample.z};
    return std::all_of(std::begin(axes), std::end(axes),
                       [&](int16_t axis) { return std::fabs(format.ToG(axis)) * MG_PER_G < thresholdMg; });
}

} // namespace

std::optional<FallRun> FindFallRun(const std::vector<TriggerSample>& samples, double thresholdMg,
                                   const DataFormat& format)
{
    const auto trigger =
        std::find_if(samples.begin(), samples.end(), [](const TriggerSample& sample) { return sample.k == 0; });
    if (trigger == samples.end() || !Falling(*trigger, thresholdMg, format))
        return std::nullopt;
    FallRun run;
    auto first = trigger;
    while (first != samples.begin() && Falling(*std::prev(first), thresholdMg, format))
        --first;
    auto last = trigger;
    while (std::next(last) != samples.end() && Falling(*std::next(last), thresholdMg, format)) {
        run.acrossLoss = run.acrossLoss || std::next(last)->k != last->k + 1;
        ++last;
    }
    run.startK = first->k;
    run.endK = last->k;
    run.startsBeforeCapture = first == samples.begin();
    // Samples lost after its last: the run may go on in them.
    run.endsAfterCapture = std::next(last) == samples.end() || std::next(last)->k != last->k + 1;
    return run;
}

double FreeFallHeightM(double seconds)
{
    return STANDARD_GRAVITY * seconds * seconds / 2;
}
