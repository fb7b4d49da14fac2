#include "chaos_schedule.h"

#include "sim_constants.h"

namespace halvik::sim {

namespace {

// splitmix64: every bit of the seed and the period number reaches every bit of the result.
uint64_t mix(uint64_t value) {
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

constexpr uint8_t AXIS_FIRST_REGISTERS[] = {REG_DATAX0, REG_DATAX0 + 2, REG_DATAX0 + 4};

}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): seed then period, as the chaos= setting writes them
ChaosSchedule::ChaosSchedule(uint64_t seed, uint32_t period_ms)
    : seed_(seed), period_ns_(static_cast<int64_t>(period_ms == 0 ? DEFAULT_PERIOD_MS : period_ms) * NS_PER_MS) {}

int64_t ChaosSchedule::period_index(int64_t now_ns) const {
    // Floor division, so an origin after `now_ns` still numbers periods evenly.
    const int64_t index = now_ns / period_ns_;
    return (now_ns % period_ns_ < 0) ? index - 1 : index;
}

// Each block of CHAOS_STATE_COUNT periods holds every state once, in an order
// the seed and the block decide, so any run of 2 x CHAOS_STATE_COUNT - 1
// periods meets every state, whichever period it starts in.
ChaosPeriod ChaosSchedule::period(int64_t index) const {
    const int64_t block = (index >= 0 ? index : index - (CHAOS_STATE_COUNT - 1)) / CHAOS_STATE_COUNT;
    const int64_t slot = index - block * CHAOS_STATE_COUNT;
    uint64_t order_bits = mix(mix(seed_) ^ static_cast<uint64_t>(block));
    int order[CHAOS_STATE_COUNT];
    for (int i = 0; i < CHAOS_STATE_COUNT; ++i) {
        order[i] = i;
    }
    for (int i = CHAOS_STATE_COUNT - 1; i > 0; --i) {  // Fisher-Yates
        const auto j = static_cast<int>(order_bits % static_cast<uint64_t>(i + 1));
        order_bits /= static_cast<uint64_t>(i + 1);
        const int kept = order[i];
        order[i] = order[j];
        order[j] = kept;
    }
    ChaosPeriod result;
    result.index = index;
    result.state = static_cast<ChaosState>(order[slot]);
    if (result.state == ChaosState::AxisRefused) {
        const uint64_t bits = mix(mix(seed_) ^ static_cast<uint64_t>(index));
        result.refused_register = AXIS_FIRST_REGISTERS[(bits >> 32) % 3];
    }
    return result;
}

ChaosPeriod ChaosSchedule::at(int64_t now_ns) const {
    const int64_t index = period_index(now_ns);
    if (index < first_chaos_index_) {
        ChaosPeriod quiet;
        quiet.index = index;
        return quiet;
    }
    return period(index);
}

const char* chaos_state_name(ChaosState state) {
    switch (state) {
    case ChaosState::Healthy:
        return "healthy";
    case ChaosState::AxisRefused:
        return "axis_refused";
    case ChaosState::BusError:
        return "bus_error";
    case ChaosState::NoDone:
        return "no_done";
    case ChaosState::NoDevice:
        return "no_device";
    case ChaosState::StuckBusy:
        return "stuck_busy";
    }
    return "?";
}

}  // namespace halvik::sim
