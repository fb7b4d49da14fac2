// gsensor info: the library, the binding and the device's identity and settings; reads only.
#pragma once

#include "CommandContext.h"
#include "OutputFormat.h"

namespace CLI {
class App;
}

void AddInfoCommand(CLI::App& app, CommandContext& context);

// The bus lock is looked at whether or not the driver library binds: the library meets it on every operation.
ExitCode RunInfo(SensorBus& bus, BusLockProbe& busLock, const Console& console, OutputFormat format);
