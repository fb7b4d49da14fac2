// The accelerometer at slave 0x1D: its 64 byte registers, the read-only ones,
// and live axis samples while it measures.
#pragma once

#include "sim_settings.h"

#include <array>
#include <cstdint>

namespace halvik::sim {

class AccelerometerModel {
public:
    explicit AccelerometerModel(const SimSettings& settings);

    // Power-on register values; the live motion starts from `now_ns`.
    void power_on(int64_t now_ns);

    // A register as the bus would read it at `now_ns`. Registers past the map read 0.
    uint8_t read(int reg, int64_t now_ns);
    // A write from the bus; read-only, pinned and nonexistent registers ignore it.
    void write(int reg, uint8_t value, int64_t now_ns);

    // Everything the model keeps, as plain data: a shared bus holds it in its
    // section between port accesses.
    struct State {
        std::array<uint8_t, 64> registers;
        int64_t power_on_ns;
        int64_t sample_index;
    };
    State state() const { return State{registers_, power_on_ns_, sample_index_}; }
    void restore(const State& state) {
        registers_ = state.registers;
        power_on_ns_ = state.power_on_ns;
        sample_index_ = state.sample_index;
    }

private:
    bool measuring() const;
    double data_rate_hz() const;
    void refresh_samples(int64_t now_ns);
    void store_samples(const AxisSamples& samples);
    // DATA_FORMAT as the bus reads it: a pinned value stands for the device's format.
    uint8_t data_format() const;
    // A right-justified count as the data registers hold it under the current format.
    int16_t as_stored(int count) const;

    const SimSettings& settings_;
    std::array<uint8_t, 64> registers_{};
    int64_t power_on_ns_ = 0;
    // The output-data-rate period whose sample the data registers hold; -1: none yet.
    int64_t sample_index_ = -1;
};

}  // namespace halvik::sim
