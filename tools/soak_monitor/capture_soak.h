// Soaks gsensor capture: run after run on a bus of the monitor's own, in
// sequence mode with chaos on, each run judged by the capture rules.
#pragma once

#include "soak_options.h"

namespace halvik::soak {

int RunCaptureSoak(const SoakOptions &options);

}  // namespace halvik::soak
