// The motion the live samples show: gravity seen by a slowly tilting sensor, plus
// a little deterministic noise, so repeated runs see the same numbers.
#pragma once

#include <cstdint>

namespace halvik::sim {

struct Acceleration {
    double x_g;
    double y_g;
    double z_g;
};

// Unit gravity vector at `seconds` after power-on.
Acceleration gravity_at(double seconds);

// Noise of one axis of one sample, in counts, within +/-NOISE_COUNTS.
int noise_counts(int64_t sample_index, int axis);

constexpr int NOISE_COUNTS = 2;

}  // namespace halvik::sim
