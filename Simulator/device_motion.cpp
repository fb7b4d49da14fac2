#include "device_motion.h"

#include "sim_constants.h"

#include <array>

namespace halvik::sim {

namespace {
constexpr double MG_PER_G = 1000.0;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): when, then which, as the sample's maker knows them
Acceleration device_acceleration(const SimSettings& settings, double seconds, int64_t index) {
    Acceleration g = gravity_at(seconds);
    if (settings.rest_mg) {
        const AxisSamples& rest = *settings.rest_mg;
        g = {rest[0] / MG_PER_G, rest[1] / MG_PER_G, rest[2] / MG_PER_G};
    }
    const std::array<double*, 3> axes = {&g.x_g, &g.y_g, &g.z_g};
    for (int axis = 0; axis < 3; ++axis) {
        double& value = *axes[static_cast<size_t>(axis)];
        if (!settings.no_noise) {
            value += noise_counts(index, axis) / COUNTS_PER_G;
        }
        if (settings.moving) {
            value += shake_g(index, axis);
        }
    }
    return g;
}

}  // namespace halvik::sim
