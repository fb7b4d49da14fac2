#include "accelerometer_model.h"

#include "gravity_motion.h"

#include <algorithm>
#include <cmath>

namespace halvik::sim {

namespace {

constexpr double NS_PER_SECOND = 1e9;
constexpr int AXIS_COUNT = 3;
constexpr int TEN_BIT_LIMIT = 512;
constexpr int BASE_RESOLUTION_BITS = 10;
constexpr int SAMPLE_BITS = 16;

bool is_read_only(int reg) {
    return reg == REG_DEVID || reg == REG_ACT_TAP_STATUS || reg == REG_INT_SOURCE ||
           (reg >= REG_DATAX0 && reg <= REG_DATAZ1) || reg == REG_FIFO_STATUS;
}

bool is_data_register(int reg) {
    return reg >= REG_DATAX0 && reg <= REG_DATAZ1;
}

}  // namespace

AccelerometerModel::AccelerometerModel(const SimSettings& settings) : settings_(settings) {
    power_on(0);
}

void AccelerometerModel::power_on(int64_t now_ns) {
    state_ = State{};
    state_.registers[REG_DEVID] = DEVID_VALUE;
    state_.registers[REG_BW_RATE] = BW_RATE_POWER_ON;
    state_.power_on_ns = now_ns;
    state_.advanced_ns = now_ns;
}

void AccelerometerModel::advance(int64_t now_ns) {
    if (now_ns <= state_.advanced_ns) {
        return;
    }
    state_.advanced_ns = now_ns;
    if (!measuring()) {
        return;
    }
    const int64_t due = state_.made_at_rate_start + (now_ns - state_.rate_start_ns) / data_period_ns();
    if (due > state_.made) {
        make_samples(state_.made, due);
        state_.made = due;
    }
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): register then time, as in every model call
uint8_t AccelerometerModel::read(int reg, int64_t now_ns) {
    if (reg < 0 || reg >= GSENSOR_REGISTER_COUNT) {
        return 0;
    }
    if (const auto& pinned = settings_.pinned_registers[static_cast<size_t>(reg)]) {
        return *pinned;
    }
    advance(now_ns);
    if (is_data_register(reg)) {
        return data_register(reg);
    }
    if (reg == REG_INT_SOURCE) {
        return interrupt_source();
    }
    if (reg == REG_FIFO_STATUS) {
        return static_cast<uint8_t>(state_.fifo.size());
    }
    return state_.registers[static_cast<size_t>(reg)];
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): register, value, time, as in every model call
void AccelerometerModel::write(int reg, uint8_t value, int64_t now_ns) {
    if (reg < 0 || reg >= GSENSOR_REGISTER_COUNT || is_read_only(reg) ||
        settings_.pinned_registers[static_cast<size_t>(reg)]) {
        return;
    }
    // What fell due before the write was made under the old settings.
    advance(now_ns);
    const bool was_measuring = measuring();
    const int64_t old_period = data_period_ns();
    state_.registers[static_cast<size_t>(reg)] = value;
    if (!was_measuring && measuring()) {
        // The first sample comes with the start, the next a period later.
        state_.rate_start_ns = now_ns;
        state_.made_at_rate_start = 1;
        make_samples(0, 1);
        state_.made = 1;
    } else if (measuring() && data_period_ns() != old_period) {
        // The count goes on; the new rate's first period starts now.
        state_.made_at_rate_start = state_.made;
        state_.rate_start_ns = now_ns;
    }
    if (reg == REG_FIFO_CTL && fifo_mode() == FifoMode::Bypass) {
        state_.fifo.clear();
        state_.unread = false;
    }
}

AccelerometerModel::Latched AccelerometerModel::latch_data(int64_t now_ns) {
    Latched latched{{}, -1};
    for (int offset = 0; offset < DATA_REGISTER_COUNT; ++offset) {
        latched.registers[static_cast<size_t>(offset)] = read(REG_DATAX0 + offset, now_ns);
    }
    if (fifo_mode() != FifoMode::Bypass && !state_.fifo.empty()) {
        latched.fifo_index = state_.fifo.oldest().index;
    }
    return latched;
}

void AccelerometerModel::data_read_ended(const Latched& latched, int64_t now_ns) {
    advance(now_ns);
    state_.unread = false;
    state_.overrun = false;
    if (fifo_mode() == FifoMode::Bypass || state_.fifo.empty()) {
        return;
    }
    if (latched.fifo_index >= 0 && state_.fifo.oldest().index != latched.fifo_index) {
        // A full stream FIFO pushed the entry out while it was being read: it
        // is gone already, and not lost after all.
        --state_.dropped;
        return;
    }
    state_.fifo.pop();
    show_oldest();
}

bool AccelerometerModel::measuring() const {
    return (state_.registers[REG_POWER_CTL] & POWER_CTL_MEASURE) != 0;
}

int64_t AccelerometerModel::data_period_ns() const {
    const int code = state_.registers[REG_BW_RATE] & BW_RATE_CODE_MASK;
    return MIN_DATA_PERIOD_NS << (BW_RATE_CODE_MASK - code);
}

AccelerometerModel::FifoMode AccelerometerModel::fifo_mode() const {
    switch (state_.registers[REG_FIFO_CTL] >> FIFO_MODE_SHIFT) {
    case 0:
        return FifoMode::Bypass;
    case 1:
        return FifoMode::Fifo;
    default:
        return FifoMode::Stream;  // trigger mode collects as stream does
    }
}

// Samples first..end-1 have fallen due. Only those that can still be seen are
// made: however long nobody looked, the work stays within one FIFO's worth.
void AccelerometerModel::make_samples(int64_t first, int64_t end) {
    const int64_t count = end - first;
    switch (fifo_mode()) {
    case FifoMode::Bypass:
        // New data replaces data nobody has read.
        state_.overrun = state_.overrun || state_.unread || count > 1;
        state_.output = make_sample(end - 1);
        state_.has_output = true;
        state_.unread = true;
        return;
    case FifoMode::Fifo: {
        const int64_t stored = std::min<int64_t>(count, FIFO_CAPACITY - state_.fifo.size());
        for (int64_t index = first; index < first + stored; ++index) {
            state_.fifo.push(make_sample(index));
        }
        if (stored < count) {
            state_.dropped += static_cast<uint32_t>(count - stored);
            state_.overrun = true;
        }
        break;
    }
    case FifoMode::Stream: {
        const int64_t kept_from = std::max<int64_t>(first, end - FIFO_CAPACITY);
        int64_t lost = kept_from - first;
        for (int64_t index = kept_from; index < end; ++index) {
            if (state_.fifo.full()) {
                state_.fifo.pop();
                ++lost;
            }
            state_.fifo.push(make_sample(index));
        }
        if (lost > 0) {
            state_.dropped += static_cast<uint32_t>(lost);
            state_.overrun = true;
        }
        break;
    }
    }
    show_oldest();
}

Sample AccelerometerModel::make_sample(int64_t index) const {
    const int64_t made_ns = state_.rate_start_ns + (index - state_.made_at_rate_start) * data_period_ns();
    const double seconds = static_cast<double>(made_ns - state_.power_on_ns) / NS_PER_SECOND;
    const Acceleration g = gravity_at(seconds);
    Sample sample{index, {g.x_g, g.y_g, g.z_g}};
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        sample.g[static_cast<size_t>(axis)] += noise_counts(index, axis) / COUNTS_PER_G;
    }
    return sample;
}

// In the FIFO's modes the data registers show its oldest entry; once it is
// empty they keep the last one read.
void AccelerometerModel::show_oldest() {
    if (!state_.fifo.empty()) {
        state_.output = state_.fifo.oldest();
        state_.has_output = true;
    }
}

uint8_t AccelerometerModel::interrupt_source() const {
    const bool data_ready = fifo_mode() == FifoMode::Bypass ? state_.unread : !state_.fifo.empty();
    const bool watermark = state_.fifo.size() >= (state_.registers[REG_FIFO_CTL] & FIFO_SAMPLES_MASK);
    return static_cast<uint8_t>((data_ready ? INT_DATA_READY : 0) | (watermark ? INT_WATERMARK : 0) |
                                (state_.overrun ? INT_OVERRUN : 0));
}

uint8_t AccelerometerModel::data_register(int reg) const {
    const int offset = reg - REG_DATAX0;
    uint16_t bits = 0;
    if (settings_.fixed_axes) {
        bits = static_cast<uint16_t>(as_stored((*settings_.fixed_axes)[static_cast<size_t>(offset / 2)]));
    } else if (state_.has_output) {
        bits = static_cast<uint16_t>(as_registers(state_.output)[static_cast<size_t>(offset / 2)]);
    }
    return static_cast<uint8_t>(offset % 2 == 0 ? bits & 0xFF : bits >> 8);
}

AxisSamples AccelerometerModel::as_registers(const Sample& sample) const {
    AxisSamples samples{};
    if (settings_.sequence) {
        const auto low = static_cast<uint16_t>(sample.index & 0xFFFF);
        samples = {static_cast<int16_t>(low), static_cast<int16_t>((sample.index >> 16) & 0xFFFF),
                   static_cast<int16_t>(static_cast<uint16_t>(~low))};
        return samples;
    }
    // 10-bit at +/-2 g gives 256 counts per g, each wider range halves that;
    // full resolution keeps 256 counts per g and widens the sample instead.
    const uint8_t format = data_format();
    const int range = format & DATA_FORMAT_RANGE_MASK;
    const bool full_res = (format & DATA_FORMAT_FULL_RES) != 0;
    const double counts_per_g = full_res ? COUNTS_PER_G : COUNTS_PER_G / (1 << range);
    const int limit = full_res ? TEN_BIT_LIMIT << range : TEN_BIT_LIMIT;
    for (size_t axis = 0; axis < samples.size(); ++axis) {
        const long counts = std::lround(sample.g[axis] * counts_per_g);
        samples[axis] = as_stored(static_cast<int>(std::clamp<long>(counts, -limit, limit - 1)));
    }
    return samples;
}

uint8_t AccelerometerModel::data_format() const {
    return settings_.pinned_registers[REG_DATA_FORMAT].value_or(state_.registers[REG_DATA_FORMAT]);
}

int16_t AccelerometerModel::as_stored(int count) const {
    const uint8_t format = data_format();
    if ((format & DATA_FORMAT_JUSTIFY) == 0) {
        return static_cast<int16_t>(count);
    }
    const bool full_res = (format & DATA_FORMAT_FULL_RES) != 0;
    const int bits = full_res ? BASE_RESOLUTION_BITS + (format & DATA_FORMAT_RANGE_MASK) : BASE_RESOLUTION_BITS;
    // Left-justified: the count's top bit lands in bit 15; what does not fit in 16 bits is lost.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned>(count) << (SAMPLE_BITS - bits)));
}

}  // namespace halvik::sim
