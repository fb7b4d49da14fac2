#include "ScopeDrainLoop.h"

#include "FifoCapture.h"
#include "RegisterTable.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

uint64_t SamplesMadeIn(double ms, double rateHz)
{
    return static_cast<uint64_t>(std::max(0.0, std::round(ms * rateHz / 1000.0)));
}

} // namespace

void RunScopeDrainLoop(ScopeStream& stream, ScopeEventSource* events, ScopeSession& session, PacingClock& clock)
{
    const double rateHz = session.Settings().rateHz;
    const double periodMs = session.Settings().drainPeriodMs;
    uint64_t nextK = 0;
    bool gap = false;
    bool failed = false;
    double lastGoodMs = clock.NowMs(); // the last drain that answered, or the set-up
    int32_t leftInFifo = 0;            // what that drain left behind
    double nextMs = lastGoodMs + periodMs;
    FifoReading previous{lastGoodMs, lastGoodMs, 0}; // the FIFO empty at the set-up
    uint64_t takenSince = 0;                          // since that reading
    bool drainAgain = false;
    std::vector<ScopeSample> batch;
    std::vector<std::string> fired;
    int16_t xyz[3 * FIFO_DEPTH];
    while (true) {
        if (drainAgain ? clock.StopRequested() : !clock.WaitUntilMs(nextMs))
            break;
        const double nowMs = clock.NowMs();
        nextMs = nowMs + periodMs;
        if (failed) {
            // Set up again over the FIFO's old contents: all that was made since the last good
            // drain is lost.
            const double setUpFromMs = clock.NowMs();
            if (auto failure = stream.SetUp()) {
                session.SetBusFailure(*failure);
                continue;
            }
            const uint64_t lost = static_cast<uint64_t>(leftInFifo) + SamplesMadeIn(nowMs - lastGoodMs, rateHz);
            nextK += lost;
            session.CountLost(lost);
            session.SetBusFailure("");
            failed = false;
            gap = true;
            lastGoodMs = clock.NowMs();
            leftInFifo = 0;
            previous = {setUpFromMs, lastGoodMs, 0};
            takenSince = 0;
            continue;
        }
        // Capture's estimate: FIFO_STATUS on its own between two clock times, since the time
        // before a drain includes its wait for the bus lock, and a stall there is when samples go.
        FifoReading reading;
        reading.fromMs = clock.NowMs();
        if (auto failure = stream.ReadEntries(reading.entries)) {
            session.SetBusFailure(*failure);
            failed = true;
            gap = true;
            drainAgain = false;
            continue;
        }
        reading.toMs = clock.NowMs();
        const ScopeDrain drain = stream.Drain(xyz, FIFO_DEPTH);
        const int32_t count = std::clamp(drain.count, 0, FIFO_DEPTH);
        // A stall between the two reads must not hide a full FIFO.
        if (!drain.failure && drain.entries >= FIFO_DEPTH && reading.entries < FIFO_DEPTH)
            reading = {reading.toMs, clock.NowMs(), drain.entries};
        const LossEstimate loss = EstimateLoss(previous, takenSince, reading, rateHz);
        const bool foundFull = reading.entries >= FIFO_DEPTH;
        if (foundFull || loss.samples > loss.uncertainty) {
            nextK += loss.samples;
            if (foundFull)
                session.CountOverrun(loss.samples);
            else
                session.CountLost(loss.samples);
            gap = true;
        }
        previous = reading;
        takenSince = static_cast<uint64_t>(count);
        batch.clear();
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            batch.push_back({nextK++, {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]}, gap});
            gap = false;
        }
        session.Add(batch, nowMs);
        if (drain.failure) {
            session.SetBusFailure(*drain.failure);
            failed = true;
            gap = true;
            leftInFifo = std::max(0, drain.entries - count);
            drainAgain = false;
            continue;
        }
        lastGoodMs = nowMs;
        leftInFifo = std::max(0, drain.entries - count);
        drainAgain = drain.entries > count;
        if (events != nullptr && !drainAgain) {
            if (auto failure = events->Poll(fired)) {
                session.SetBusFailure(*failure);
                failed = true;
                gap = true;
                continue;
            }
            for (const std::string& name : fired)
                session.Mark(name);
        }
    }
}
