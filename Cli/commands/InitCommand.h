// gsensor init: starts measuring.
#pragma once

#include "CommandContext.h"

namespace CLI {
// Declares the init subcommand's registration and its directly callable run step.
class App;
}

void AddInitCommand(CLI::App& app, CommandContext& context);

ExitCode RunInit(SensorBus& bus, const Console& console);
