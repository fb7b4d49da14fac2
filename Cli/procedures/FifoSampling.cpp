#include "FifoSampling.h"

#include "FifoDrain.h"

#include <algorithm>
#include <cmath>

namespace {

// The FIFO holds 320 ms at 100 Hz; a drain every 100 ms loses nothing.
constexpr double DRAIN_PERIOD_MS = 100;
constexpr double NO_SAMPLE_LIMIT_MS = 1000;

} // namespace

void AxisSums::Add(const int16_t* xyz)
{
    ++count;
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        sum[axis] += xyz[axis];
        sumOfSquares[axis] += int64_t{xyz[axis]} * xyz[axis];
    }
}

double AxisSums::Mean(size_t axis) const
{
    return count == 0 ? 0.0 : static_cast<double>(sum[axis]) / static_cast<double>(count);
}

double AxisSums::Deviation(size_t axis) const
{
    if (count == 0)
        return 0.0;
    const auto n = static_cast<double>(count);
    // n * sum of squares - sum^2 is exact in 64 bits for any count a command takes.
    const int64_t spread = static_cast<int64_t>(count) * sumOfSquares[axis] - sum[axis] * sum[axis];
    return std::sqrt(static_cast<double>(std::max<int64_t>(spread, 0))) / n;
}

SamplingResult AverageFifoSamples(SensorBus& bus, PacingClock& clock, size_t discard, size_t count)
{
    SamplingResult result;
    FifoDrain drain;
    double lastSampleMs = clock.NowMs();
    while (result.sums.count < count) {
        const FifoBatch batch = drain.Take(bus, discard + count - result.sums.count);
        // Samples read before a failure are gone from the device: count them.
        for (int32_t i = 0; i < batch.count && result.sums.count < count; ++i) {
            if (discard > 0)
                --discard;
            else
                result.sums.Add(drain.Sample(i));
        }
        if (!batch.result.Ok()) {
            result.end = SamplingEnd::BusFailure;
            result.failure = batch.result;
            return result;
        }
        const int32_t taken = batch.count;
        if (result.sums.count >= count)
            break;
        const double now = clock.NowMs();
        if (taken > 0)
            lastSampleMs = now;
        else if (now - lastSampleMs >= NO_SAMPLE_LIMIT_MS) {
            result.end = SamplingEnd::NoSamples;
            return result;
        }
        if (!clock.WaitUntilMs(now + DRAIN_PERIOD_MS)) {
            result.end = SamplingEnd::Stopped;
            return result;
        }
    }
    return result;
}
