/*
 * Computes gravity from two sine-driven tilt angles, and noise and jolts by hashing the sample
 * index with the axis. No generator state is kept, so samples can be asked for in any order and
 * repeat exactly.
 */
#include "gravity_motion.h"

#include <cmath>

namespace halvik::sim {

namespace {
constexpr double TWO_PI = 6.283185307179586;
// Slow, incommensurate periods so the tilt never visibly repeats.
constexpr double PITCH_AMPLITUDE_RAD = 0.6;
constexpr double PITCH_PERIOD_S = 17.0;
constexpr double ROLL_AMPLITUDE_RAD = 0.5;
constexpr double ROLL_PERIOD_S = 11.0;
constexpr double ROLL_PHASE_RAD = 1.0;
constexpr uint64_t SHAKE_SALT = 0x5348414B45ULL;

uint64_t mix(uint64_t value) {
    // splitmix64 finaliser
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}
}  // namespace

Acceleration gravity_at(double seconds) {
    const double pitch = PITCH_AMPLITUDE_RAD * std::sin(TWO_PI * seconds / PITCH_PERIOD_S);
    const double roll = ROLL_AMPLITUDE_RAD * std::sin(TWO_PI * seconds / ROLL_PERIOD_S + ROLL_PHASE_RAD);
    // The squares of the three parts sum to 1 for any pitch and roll, so tilting never changes the
    // total of 1 g.
    return {std::sin(pitch), -std::sin(roll) * std::cos(pitch), std::cos(roll) * std::cos(pitch)};
}

int noise_counts(int64_t sample_index, int axis) {
    // Multiplying by 3 gives axes 0 to 2 of every sample their own input: sample 5, axis 2 hashes
    // 17.
    const uint64_t bits = mix(static_cast<uint64_t>(sample_index) * 3 + static_cast<uint64_t>(axis));
    // The remainder of 5 runs from 0 to 4, which becomes -2 to 2.
    return static_cast<int>(bits % (2 * NOISE_COUNTS + 1)) - NOISE_COUNTS;
}

double shake_g(int64_t sample_index, int axis) {
    // Bits of their own, apart from the noise's.
    const uint64_t bits = mix(mix(static_cast<uint64_t>(sample_index)) ^ (static_cast<uint64_t>(axis) + SHAKE_SALT));
    // A double holds 53 bits exactly, so the division stays below 1 and the jolt below +SHAKE_G.
    const double unit = static_cast<double>(bits >> 11) / static_cast<double>(uint64_t{1} << 53);  // 0 to 1
    return (2.0 * unit - 1.0) * SHAKE_G;
}

}  // namespace halvik::sim
