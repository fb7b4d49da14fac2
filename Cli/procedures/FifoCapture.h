// Draining the device's FIFO as it fills: each sample once, in the order the device made
// them, numbered from 0; a drain that finds the FIFO full counts an overrun.
#pragma once

#include "PacingClock.h"
#include "SensorBus.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

inline constexpr int32_t FIFO_ENTRIES = 32;
// FIFO_CTL's watermark for capture: drains come about this many samples apart.
inline constexpr uint8_t CAPTURE_WATERMARK = 16;

struct CapturedSample
{
    uint64_t k = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
};

struct FifoCapturePlan
{
    double rateHz = 100;
    uint64_t maxSamples = std::numeric_limits<uint64_t>::max();
    // On this clock; past it one last drain takes what is left.
    std::optional<double> endMs;
};

struct FifoCaptureTally
{
    uint64_t samples = 0;
    uint64_t drains = 0;
    uint64_t overruns = 0;
    std::optional<int32_t> failure; // the library's result of the drain that failed
    double startMs = 0;
    double lastDrainMs = 0;
    // The samples the device had made by the last drain: those taken before it and those it found.
    uint64_t madeByLastDrain = 0;

    // Samples/s the device made, as the drains saw it; nothing before a drain has seen any.
    std::optional<double> MeasuredRateHz() const;
};

struct CaptureSink
{
    std::function<void(const CapturedSample&)> sample;
    // Called before each wait, so what came so far is handed on.
    std::function<void()> beforeWait;
};

// Drains until the plan's count or end, a stop request or a failed drain.
FifoCaptureTally DrainFifo(SensorBus& bus, PacingClock& clock, const FifoCapturePlan& plan, const CaptureSink& sink);

// Time between drains: the watermark's worth of samples, at most 100 ms, so slow rates still
// show each sample soon after it comes.
double DrainPeriodMs(double rateHz);
