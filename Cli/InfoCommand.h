// gsensor info: the library, the binding and the device's identity and settings; reads only.
#pragma once

#include "Console.h"
#include "ExitCodes.h"
#include "SensorBus.h"

ExitCode RunInfo(SensorBus& bus, const Console& console, OutputFormat format);
