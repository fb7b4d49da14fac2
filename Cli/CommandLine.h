// The command line: CLI11 parses it, every value is checked, then one command runs.
#pragma once

#include "BusLockProbe.h"
#include "CaptureTiming.h"
#include "Console.h"
#include "SensorBus.h"
#include "StopSignal.h"

#include <string>

class ScopeDisplay;

struct ProgramInfo
{
    std::string version; // the program's own
};

// The exit code of the whole program. Usage errors give 2 with one line on stderr,
// before anything reaches the library.
int RunCommandLine(int argc, const char* const* argv, SensorBus& bus, BusLockProbe& busLock, const Console& console,
                   StopSignal& stop, CaptureTiming& captureTiming, const ProgramInfo& program,
                   ScopeDisplay* scopeDisplay = nullptr);
