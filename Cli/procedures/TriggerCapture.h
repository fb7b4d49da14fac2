// The samples around an event, kept by the FIFO's trigger mode: armed so that the N samples
// before any trigger stand in the FIFO, FIFO_STATUS polled until it shows the trigger, the
// events read, then drained until M samples after it, and armed again for the next. The
// host has no interrupt line; the device keeps what came before the moment itself.
#pragma once

#include "LossEstimate.h"
#include "PacingClock.h"
#include "RegisterKeeper.h"
#include "SensorBus.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TriggerPlan
{
    uint8_t rateCode = 10; // BW_RATE's
    uint8_t events = 0;    // INT_ENABLE's bits of the chosen events
    int32_t pre = 16;      // N: kept up to and including the triggering sample, 1 to 31
    uint64_t post = 16;    // M: wanted after it
    uint64_t eventCount = 1;
    std::optional<double> timeoutMs; // without a trigger, from each arming
    double intervalMs = 5;           // between polls of FIFO_STATUS
};

// k: 0 is the sample on which the device decided, negative before it.
struct TriggerSample
{
    int64_t k = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
};

// What the host learned when it saw a trigger.
struct TriggerNotice
{
    uint64_t number = 0; // from 1
    uint8_t intSource = 0;
    uint8_t actTapStatus = 0;
    int32_t kept = 0;    // P: the samples the FIFO kept up to the trigger
    int32_t entries = 0; // E: in the first FIFO_STATUS that showed the trigger

    // The output periods between the trigger and the host seeing it: E - P, at least that
    // when the FIFO was full then (it counts no further).
    int32_t NoticePeriods() const { return entries - kept; }
    bool NoticeAtLeast() const;
};

// Samples the FIFO dropped while full after a trigger: they came after the ones standing.
struct TriggerLoss
{
    int64_t beforeK = 0;
    LossEstimate estimate;
};

struct TriggeredEvent
{
    TriggerNotice notice;
    std::vector<TriggerSample> samples;
    std::vector<TriggerLoss> losses;
    bool complete = false; // every sample up to k = M was drained
};

enum class TriggerEnd { Captured, TimedOut, Stopped, Failed };

// A bus step that failed, and what it was for ("arming", "draining the FIFO").
struct TriggerFailure
{
    BusStep step;
    std::string doing;
};

struct TriggerTally
{
    TriggerEnd end = TriggerEnd::Captured;
    uint64_t events = 0; // drained to the end
    uint64_t samples = 0;
    uint64_t overruns = 0; // drains that found the FIFO full, dropping samples after a trigger still wanted
    LossEstimate lost;
    std::optional<TriggerFailure> failure;
};

struct TriggerSink
{
    std::function<void(const TriggerNotice&)> noticed;
    std::function<void(const TriggerNotice&, const TriggerSample&)> sample;
    // Reported after the samples before the gap, before the first after it.
    std::function<void(const TriggerNotice&, const TriggerLoss&)> loss;
    // An event drained, to its end or cut short by a stop or a failure.
    std::function<void(const TriggeredEvent&)> drained;
    std::function<void()> beforeWait;
};

// Remembers BW_RATE, POWER_CTL, INT_ENABLE, INT_MAP and FIFO_CTL in the keeper, sets the rate,
// measuring (sleep and auto-sleep cleared in standby first) and the routing: the chosen events
// to INT1, every other interrupt to INT2. The chosen events are disabled first when they were
// enabled, so none can trigger before the FIFO holds N samples.
std::optional<TriggerFailure> SetUpTrigger(RegisterKeeper& keeper, const TriggerPlan& plan);

// Arms, waits for a trigger, drains, until the plan's count of events, a time-out, a stop
// request or a bus failure. The device must have been set up.
TriggerTally CaptureTriggered(SensorBus& bus, RegisterKeeper& keeper, PacingClock& clock, const TriggerPlan& plan,
                              const TriggerSink& sink);

// FIFO_CTL to bypass, then every register back as the keeper found it; the first failure.
BusStep RestoreAfterTrigger(RegisterKeeper& keeper);
