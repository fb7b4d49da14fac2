// The verdict of a soak run: what the axis fields showed against the chaos
// schedule, whether ticks kept coming, and whether the process's memory and
// objects grew. Pure: the monitor feeds it what it saw.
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
inline constexpr double kMaxMemoryGrowth = 0.05;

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
    // The three axes come from one read, so one refused axis register fails them all.
    bool axesReadTogether = false;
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
    int64_t longestQuietMs = 0;  // the longest stretch without a tick that no fault explains
    int periodsByState[sim::CHAOS_STATE_COUNT] = {};
};

SoakVerdict Judge(const sim::ChaosSchedule &schedule, const SoakRun &run);

// A decimal sample as the dialog shows it: -32768 to 32767, no sign for positives.
bool IsSampleText(const std::string &text);

}  // namespace halvik::soak
