// What every command reaches the library and the console through, and where the command
// that ran leaves the program's exit code.
#pragma once

#include "BusLockProbe.h"
#include "CaptureTiming.h"
#include "Console.h"
#include "ExitCodes.h"
#include "SensorBus.h"
#include "StopSignal.h"

struct CommandContext
{
    SensorBus& bus;
    BusLockProbe& busLock;
    const Console& console;
    StopSignal& stop;
    CaptureTiming& captureTiming;
    ExitCode exitCode = EXIT_SUCCESS_CODE;
};
