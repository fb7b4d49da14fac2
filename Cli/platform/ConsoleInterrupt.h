// Ctrl+C and Ctrl+Break become a stop request, so a watch ends normally with its summary.
#pragma once

#include "StopSignal.h"

// Installs the console control handler for the life of the process.
void StopOnConsoleInterrupt(StopSignal& stop);
