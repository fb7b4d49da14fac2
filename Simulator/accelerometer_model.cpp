#include "accelerometer_model.h"

#include "gravity_motion.h"
#include "sim_constants.h"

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
    registers_.fill(0);
    registers_[REG_DEVID] = DEVID_VALUE;
    registers_[REG_BW_RATE] = BW_RATE_POWER_ON;
    registers_[REG_INT_SOURCE] = INT_SOURCE_POWER_ON;
    power_on_ns_ = now_ns;
    sample_index_ = -1;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): register then time, as in every model call
uint8_t AccelerometerModel::read(int reg, int64_t now_ns) {
    if (reg < 0 || reg >= GSENSOR_REGISTER_COUNT) {
        return 0;
    }
    if (const auto& pinned = settings_.pinned_registers[static_cast<size_t>(reg)]) {
        return *pinned;
    }
    if (is_data_register(reg)) {
        if (settings_.fixed_axes) {
            const int offset = reg - REG_DATAX0;
            const auto sample =
                static_cast<uint16_t>(as_stored((*settings_.fixed_axes)[static_cast<size_t>(offset / 2)]));
            return static_cast<uint8_t>(offset % 2 == 0 ? sample & 0xFF : sample >> 8);
        }
        if (measuring()) {
            refresh_samples(now_ns);
        }
    }
    return registers_[static_cast<size_t>(reg)];
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): register, value, time, as in every model call
void AccelerometerModel::write(int reg, uint8_t value, int64_t now_ns) {
    if (reg < 0 || reg >= GSENSOR_REGISTER_COUNT || is_read_only(reg) ||
        settings_.pinned_registers[static_cast<size_t>(reg)]) {
        return;
    }
    // Leaving measurement (or changing rate or format) keeps the sample of this moment.
    if (measuring()) {
        refresh_samples(now_ns);
    }
    registers_[static_cast<size_t>(reg)] = value;
    sample_index_ = -1;
}

bool AccelerometerModel::measuring() const {
    return (registers_[REG_POWER_CTL] & POWER_CTL_MEASURE) != 0;
}

double AccelerometerModel::data_rate_hz() const {
    const int code = registers_[REG_BW_RATE] & BW_RATE_CODE_MASK;
    return MAX_DATA_RATE_HZ / static_cast<double>(1 << (BW_RATE_CODE_MASK - code));
}

void AccelerometerModel::refresh_samples(int64_t now_ns) {
    const double elapsed_s = static_cast<double>(now_ns - power_on_ns_) / NS_PER_SECOND;
    const auto index = static_cast<int64_t>(std::floor(elapsed_s * data_rate_hz()));
    if (index == sample_index_) {
        return;
    }
    sample_index_ = index;

    // 10-bit at +/-2 g gives 256 counts per g, each wider range halves that;
    // full resolution keeps 256 counts per g and widens the sample instead.
    const uint8_t format = data_format();
    const int range = format & DATA_FORMAT_RANGE_MASK;
    const bool full_res = (format & DATA_FORMAT_FULL_RES) != 0;
    const double counts_per_g = full_res ? COUNTS_PER_G : COUNTS_PER_G / (1 << range);
    const int limit = full_res ? TEN_BIT_LIMIT << range : TEN_BIT_LIMIT;

    const Acceleration g = gravity_at(static_cast<double>(index) / data_rate_hz());
    const double axes_g[AXIS_COUNT] = {g.x_g, g.y_g, g.z_g};
    AxisSamples samples{};
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        const long counts = std::lround(axes_g[axis] * counts_per_g) + noise_counts(index, axis);
        samples[static_cast<size_t>(axis)] = as_stored(static_cast<int>(std::clamp<long>(counts, -limit, limit - 1)));
    }
    store_samples(samples);
}

uint8_t AccelerometerModel::data_format() const {
    return settings_.pinned_registers[REG_DATA_FORMAT].value_or(registers_[REG_DATA_FORMAT]);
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

void AccelerometerModel::store_samples(const AxisSamples& samples) {
    for (size_t axis = 0; axis < samples.size(); ++axis) {
        const auto bits = static_cast<uint16_t>(samples[axis]);
        registers_[REG_DATAX0 + 2 * axis] = static_cast<uint8_t>(bits & 0xFF);
        registers_[REG_DATAX0 + 2 * axis + 1] = static_cast<uint8_t>(bits >> 8);
    }
}

}  // namespace halvik::sim
