// Soaks the utility's dialog: starts Halvik_Gsensor_Utility.exe from the
// monitor's folder with chaos on, watches its X, Y and Z fields and its
// counters, closes it, and prints the verdict.
#pragma once

#include "soak_options.h"

namespace halvik::soak {

// 0 when every rule held, 1 otherwise.
int RunDialogSoak(const SoakOptions &options);

}  // namespace halvik::soak
