// What the sensing element feels for one sample: a slowly tilting gravity
// vector, or a device at rest with gravity where the settings put it, with a
// little noise unless it is exactly at rest, and jolts while it is shaken.
#pragma once

#include "gravity_motion.h"
#include "sim_settings.h"

#include <cstdint>

namespace halvik::sim {

// Sample `index`, made `seconds` after power-on, in g.
Acceleration device_acceleration(const SimSettings& settings, double seconds, int64_t index);

}  // namespace halvik::sim
