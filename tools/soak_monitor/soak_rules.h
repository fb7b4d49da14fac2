// The verdict of a soak run: what the axis fields showed against the chaos
// schedule, whether each axis kept ticking and showed numbers where the bus was
// healthy for it, whether every fault state was judged, and whether the
// process's memory and objects grew. Pure: the monitor feeds it what it saw.
#pragma once

#include "chaos_schedule.h"
#include "process_counters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace halvik::soak {

inline constexpr int kAxisCount = 3;

// A slow fault makes each library call of a tick wait up to this long.
inline constexpr int64_t kSlowCallNs = 1000 * 1000000LL;
// Ticks may come this late on a loaded machine before the monitor calls it a hang.
inline constexpr int64_t kMaxQuietNs = 3000 * 1000000LL;
// Private memory growing faster than this after warm-up is a leak, judged by
// the median of the slopes between samples, which a momentary allocation does
// not move; both halves of the run must grow at half this rate too, so that a
// single step is no leak.
inline constexpr double kMaxLeakBytesPerMinute = 32 * 1024;

// One field seen holding a text that a tick wrote between `sinceNs` and `atNs`.
struct FieldSeen {
    int axis = 0;  // 0 X, 1 Y, 2 Z
    int64_t sinceNs = 0;
    int64_t atNs = 0;
    std::string text;
};

struct CounterSample {
    int64_t atNs = 0;
    ProcessCounters counters;
};

struct SoakRun {
    // Fields are judged from here on: the stand-in's quiet start is over by then.
    int64_t checkFromNs = 0;
    int64_t endNs = 0;
    // Growth is measured from the first samples taken after this.
    int64_t warmedUpNs = 0;
    // The longest stretch without a tick that no slow fault explains.
    int64_t maxQuietNs = kMaxQuietNs;
    // How long after a slow period ends a call begun in it may keep an axis
    // from showing a number: one call's idle wait and done wait.
    int64_t longestCallNs = 2 * kSlowCallNs;
    // One read of all three axes: a refused axis may fail the whole sample, so
    // the other two may show "?" as well as numbers then.
    bool refusedAxisFailsSample = false;
    // A run that judged no period of some fault state fails.
    bool requireEveryState = true;
    std::vector<FieldSeen> fields;
    std::vector<CounterSample> samples;
};

struct Growth {
    uint64_t baseline = 0;
    uint64_t final = 0;
    uint64_t peak = 0;
};

struct SoakVerdict {
    std::vector<std::string> failures;
    Growth privateBytes;
    Growth handles;
    Growth gdiObjects;
    Growth userObjects;
    int numbersSeen = 0;
    int questionMarksSeen = 0;
    int64_t longestQuietMs = 0;  // the longest stretch without a tick that no fault explains, on any axis
    int periodsByState[sim::CHAOS_STATE_COUNT] = {};
    int numbersRequired = 0;  // axis periods that had to show a number
    double privateBytesPerMinute = 0;  // the growth of private memory after warm-up
};

SoakVerdict Judge(const sim::ChaosSchedule &schedule, const SoakRun &run);

// The median of the slopes between the samples' values, per minute; a few
// hundred samples spread over the run stand for them all.
double SlopePerMinute(const std::vector<CounterSample> &samples, uint64_t ProcessCounters::*field);

// A decimal sample as the dialog shows it: -32768 to 32767, no sign for positives.
bool IsSampleText(const std::string &text);

}  // namespace halvik::soak
