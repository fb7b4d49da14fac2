// A reproducible fault schedule for soak runs: time is cut into periods of one
// length, and the seed alone decides which fault, if any, holds in each period.
// Every state comes once in each aligned block of CHAOS_STATE_COUNT periods, so
// a run of 2 x CHAOS_STATE_COUNT - 1 periods meets them all.
//
// Periods are numbered from the origin of the performance counter, which every
// process on the machine shares, so a program watching a soak computes the same
// schedule from the same seed and knows which period it is looking at.
#pragma once

#include <cstdint>
#include <limits>

namespace halvik::sim {

enum class ChaosState { Healthy, AxisRefused, BusError, NoDone, NoDevice, StuckBusy };
inline constexpr int CHAOS_STATE_COUNT = 6;

struct ChaosPeriod {
    int64_t index = 0;
    ChaosState state = ChaosState::Healthy;
    // The first data register of the refused axis (DATAX0, DATAY0 or DATAZ0) when
    // the state is AxisRefused; 0 otherwise.
    uint8_t refused_register = 0;
};

class ChaosSchedule {
public:
    static constexpr uint32_t DEFAULT_PERIOD_MS = 3000;

    ChaosSchedule(uint64_t seed, uint32_t period_ms);

    uint64_t seed() const { return seed_; }
    uint32_t period_ms() const { return static_cast<uint32_t>(period_ns_ / NS_PER_MS); }

    int64_t period_index(int64_t now_ns) const;
    int64_t period_start_ns(int64_t index) const { return index * period_ns_; }

    // What the seed gives period `index`, quiet start or not.
    ChaosPeriod period(int64_t index) const;
    // What holds at `now_ns`: healthy until the quiet start is over.
    ChaosPeriod at(int64_t now_ns) const;

    // Keeps the bus healthy for the rest of the period `now_ns` falls in and the
    // whole next one, so a program that binds the stand-in now starts on a working bus.
    void start_quietly(int64_t now_ns) { first_chaos_index_ = period_index(now_ns) + 2; }

private:
    static constexpr int64_t NS_PER_MS = 1000000;

    uint64_t seed_;
    int64_t period_ns_;
    int64_t first_chaos_index_ = std::numeric_limits<int64_t>::min();
};

// "healthy", "axis_refused", "bus_error", "no_done", "no_device", "stuck_busy".
const char* chaos_state_name(ChaosState state);

}  // namespace halvik::sim
