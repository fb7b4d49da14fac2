#include "FifoCapture.h"

#include "FifoDrain.h"
#include "RegisterTable.h"

#include <algorithm>

namespace {

constexpr double MAX_DRAIN_PERIOD_MS = 100;
constexpr double PERIODS_PER_DRAIN = 4;

double Middle(const FifoReading& reading)
{
    return (reading.fromMs + reading.toMs) / 2;
}

// FIFO_STATUS on its own, between two clock times: the time before a drain call includes
// its wait for the bus lock, and a stall there is when samples are lost.
BusResult ReadStatus(SensorBus& bus, PacingClock& clock, FifoReading& reading)
{
    reading.fromMs = clock.NowMs();
    uint8_t fifoStatus = 0;
    const BusResult result = bus.Read(REG_FIFO_STATUS, fifoStatus);
    reading.toMs = clock.NowMs();
    reading.entries = FifoDrain::Entries(fifoStatus);
    return result;
}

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
    return std::min(MAX_DRAIN_PERIOD_MS, PERIODS_PER_DRAIN * 1000.0 / rateHz);
}

FifoCaptureTally DrainFifo(SensorBus& bus, PacingClock& clock, const FifoCapturePlan& plan, const CaptureSink& sink)
{
    FifoCaptureTally tally;
    tally.startMs = Middle(plan.started);
    tally.lastDrainMs = tally.startMs;
    const double periodMs = DrainPeriodMs(plan.rateHz);
    double nextMs = plan.started.toMs + periodMs;
    bool lastDrain = false;
    bool drainAgain = false; // more stood in the FIFO than the drain could take
    FifoDrain drain;
    FifoReading previous = plan.started;
    uint64_t takenSince = 0; // since the previous reading
    uint64_t nextK = 0;
    while (tally.samples < plan.maxSamples && nextK < plan.endK) {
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
        FifoReading reading;
        const BusResult statusResult = ReadStatus(bus, clock, reading);
        if (!statusResult.Ok()) {
            tally.failure = statusResult;
            break;
        }
        const FifoBatch batch = drain.Take(bus, std::min(plan.maxSamples - tally.samples, plan.endK - nextK));
        // A stall between the two status reads must not hide a full FIFO: the drain's own
        // status then stands for this drain, taken after the first and before the drain ended.
        if (batch.FoundFull() && reading.entries < FIFO_DEPTH)
            reading = {reading.toMs, clock.NowMs(), batch.entries};

        const LossEstimate loss = EstimateLoss(previous, takenSince, reading, plan.rateHz);
        const bool foundFull = reading.entries >= FIFO_DEPTH;
        if (foundFull)
            ++tally.overruns;
        // A full FIFO may have lost samples; one that is no longer full shows a loss only beyond the doubt.
        if (foundFull || loss.samples > loss.uncertainty) {
            nextK += loss.samples;
            ++tally.losses;
            tally.lost.samples += loss.samples;
            tally.lost.uncertainty += loss.uncertainty;
            sink.loss({nextK, loss});
        }
        previous = reading;
        takenSince = 0;
        if (batch.result.Ok()) {
            ++tally.drains;
            tally.lastDrainMs = Middle(reading);
            tally.madeByLastDrain = nextK + static_cast<uint64_t>(reading.entries);
        }
        for (int32_t i = 0; i < batch.count; ++i, ++nextK, ++takenSince) {
            if (nextK >= plan.endK)
                continue; // numbered past the end by a loss before them
            const int16_t* xyz = drain.Sample(i);
            sink.sample({nextK, xyz[0], xyz[1], xyz[2]});
            ++tally.samples;
        }
        if (!batch.result.Ok()) {
            tally.failure = batch.result;
            break;
        }
        drainAgain = batch.entries > batch.count;
        nextMs = reading.fromMs + periodMs;
    }
    // Samples can go while the last drain runs (a slow bus, a stall, the bus held until it
    // failed): one more status read tells them, when the bus allows it.
    FifoReading last;
    if (ReadStatus(bus, clock, last).Ok()) {
        const LossEstimate loss = EstimateLoss(previous, takenSince, last, plan.rateHz);
        if (last.entries >= FIFO_DEPTH || loss.samples > loss.uncertainty) {
            nextK += loss.samples;
            ++tally.losses;
            tally.lost.samples += loss.samples;
            tally.lost.uncertainty += loss.uncertainty;
            sink.loss({nextK, loss});
        }
    }
    return tally;
}
