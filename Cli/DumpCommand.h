// gsensor dump: the register map as the dialog shows it; a failed register shows as
// such and the dump goes on, register 0 included.
#pragma once

#include "Console.h"
#include "ExitCodes.h"
#include "SensorBus.h"

ExitCode RunDump(SensorBus& bus, const Console& console, OutputFormat format);
