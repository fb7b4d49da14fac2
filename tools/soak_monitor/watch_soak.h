// Soaks the command-line program's watch: starts gsensor.exe from the
// monitor's folder with chaos on, reads its samples from a pipe as they come,
// samples its counters, ends it with Ctrl+C and prints the verdict.
#pragma once

#include "soak_options.h"

namespace halvik::soak {

// 0 when every rule held, 1 otherwise.
int RunWatchSoak(const SoakOptions &options);

}  // namespace halvik::soak
