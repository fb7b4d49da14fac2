// gsensor dump: the register map as the dialog shows it; a failed register shows as
// such and the dump goes on, register 0 included. With decode, each register's fields
// in their units too. With decode, each register's fields
// in their units too.
#pragma once

#include "CommandContext.h"
#include "OutputFormat.h"

namespace CLI {
class App;
}

void AddDumpCommand(CLI::App& app, CommandContext& context);

ExitCode RunDump(SensorBus& bus, const Console& console, OutputFormat format, bool decode);
