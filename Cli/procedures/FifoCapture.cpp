#include "FifoCapture.h"

#include "Halvik_Gsensor.h"

#include <algorithm>

namespace {

constexpr double MAX_DRAIN_PERIOD_MS = 100;
constexpr uint8_t FIFO_STATUS_ENTRIES_MASK = 0x3F;

} // namespace

std::optional<double> FifoCaptureTally::MeasuredRateHz() const
{
    const double spanMs = lastDrainMs - startMs;
    if (madeByLastDrain == 0 || !(spanMs > 0))
        return std::nullopt;
    return static_cast<double>(madeByLastDrain) * 1000.0 / spanMs;
}

double DrainPeriodMs(double rateHz)
{
    return std::min(MAX_DRAIN_PERIOD_MS, CAPTURE_WATERMARK * 1000.0 / rateHz);
}

FifoCaptureTally DrainFifo(SensorBus& bus, PacingClock& clock, const FifoCapturePlan& plan, const CaptureSink& sink)
{
    FifoCaptureTally tally;
    tally.startMs = clock.NowMs();
    tally.lastDrainMs = tally.startMs;
    const double periodMs = DrainPeriodMs(plan.rateHz);
    double nextMs = tally.startMs + periodMs;
    bool lastDrain = false;
    bool drainAgain = false; // more stood in the FIFO than the drain could take
    int16_t xyz[3 * FIFO_ENTRIES];
    while (tally.samples < plan.maxSamples) {
        if (drainAgain) {
            if (clock.StopRequested())
                break;
        } else {
            if (lastDrain)
                break;
            if (plan.endMs && nextMs >= *plan.endMs) {
                nextMs = *plan.endMs;
                lastDrain = true;
            }
            sink.beforeWait();
            if (!clock.WaitUntilMs(nextMs))
                break;
        }
        const double drainMs = clock.NowMs();
        const auto capacity =
            static_cast<int32_t>(std::min<uint64_t>(FIFO_ENTRIES, plan.maxSamples - tally.samples));
        int32_t count = 0;
        uint8_t fifoStatus = 0;
        const int32_t result = bus.ReadFifo(xyz, capacity, count, fifoStatus);
        const uint64_t takenBefore = tally.samples;
        for (size_t i = 0; i < static_cast<size_t>(std::clamp(count, 0, capacity)); ++i)
            sink.sample({tally.samples++, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]});
        if (result != GS_OK) {
            tally.failure = result;
            break;
        }
        const int32_t entries = fifoStatus & FIFO_STATUS_ENTRIES_MASK;
        ++tally.drains;
        if (entries >= FIFO_ENTRIES)
            ++tally.overruns;
        tally.lastDrainMs = drainMs;
        tally.madeByLastDrain = takenBefore + static_cast<uint64_t>(std::max(entries, count));
        drainAgain = entries > count;
        nextMs = drainMs + periodMs;
    }
    return tally;
}
