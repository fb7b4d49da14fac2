// What every command reaches the library and the console through, and where the command
// that ran leaves the program's exit code.
#pragma once

#include "BusLockProbe.h"
#include "CaptureTiming.h"
#include "Console.h"
#include "ExitCodes.h"
#include "SensorBus.h"
#include "StopSignal.h"

class ScopeDisplay;

struct CommandContext
{
    SensorBus& bus;
    BusLockProbe& busLock;
    const Console& console;
    StopSignal& stop;
    CaptureTiming& captureTiming;
    ExitCode exitCode = EXIT_SUCCESS_CODE;
    // The scope's window, where the program can show one.
    ScopeDisplay* scopeDisplay = nullptr;
};
