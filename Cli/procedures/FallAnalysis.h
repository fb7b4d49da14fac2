// The free fall in the samples around a free_fall trigger: the run of samples with all three
// axes below free_fall_threshold that holds the trigger, and the drop a fall that long means.
// The device decides once the run has lasted free_fall_time; the run goes on to the impact.
#pragma once

#include "SensorFormat.h"
#include "TriggerCapture.h"

#include <cstdint>
#include <optional>
#include <vector>

inline constexpr double STANDARD_GRAVITY = 9.80665; // m/s^2

struct FallRun
{
    int64_t startK = 0; // the run's first sample
    int64_t endK = 0;   // its last
    // The run reaches the first sample kept, or the last (or a loss): it may be longer.
    bool startsBeforeCapture = false;
    bool endsAfterCapture = false;
    // Samples were lost inside the run: a free fall does not pause, so it went on through them,
    // and its length is as sure as the loss's estimate.
    bool acrossLoss = false;

    int64_t Samples() const { return endK - startK + 1; }
    bool LowerBound() const { return startsBeforeCapture || endsAfterCapture; }
};

// Nothing when the triggering sample (k = 0) is not among them or not below the threshold.
std::optional<FallRun> FindFallRun(const std::vector<TriggerSample>& samples, double thresholdMg,
                                   const DataFormat& format);

// h = g t^2 / 2.
double FreeFallHeightM(double seconds);
