#include "FifoSampling.h"

#include "Halvik_Gsensor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t FIFO_CAPACITY = 32;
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
    int16_t buffer[FIFO_CAPACITY * AXIS_COUNT] = {};
    double lastSampleMs = clock.NowMs();
    while (result.sums.count < count) {
        const size_t wanted = discard + count - result.sums.count;
        const auto capacity = static_cast<int32_t>(std::min<size_t>(wanted, FIFO_CAPACITY));
        int32_t taken = 0;
        uint8_t fifoStatus = 0;
        const int32_t drained = bus.ReadFifo(buffer, capacity, taken, fifoStatus);
        // Samples read before a failure are gone from the device: count them.
        for (int32_t i = 0; i < taken && result.sums.count < count; ++i) {
            if (discard > 0)
                --discard;
            else
                result.sums.Add(&buffer[static_cast<size_t>(i) * AXIS_COUNT]);
        }
        if (drained != GS_OK) {
            result.end = SamplingEnd::BusFailure;
            result.failure = drained;
            return result;
        }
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
