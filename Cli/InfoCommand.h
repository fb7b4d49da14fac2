// gsensor info: the library, the binding and the device's identity and settings; reads only.
#pragma once

#include "CommandContext.h"
#include "OutputFormat.h"

namespace CLI {
class App;
}

void AddInfoCommand(CLI::App& app, CommandContext& context);

ExitCode RunInfo(SensorBus& bus, const Console& console, OutputFormat format);
