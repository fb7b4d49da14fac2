// gsensor get: named fields in their units, each register read once.
#pragma once

#include "CommandContext.h"
#include "Console.h"
#include "ExitCodes.h"
#include "OutputFormat.h"
#include "RegisterFields.h"
#include "SensorBus.h"

#include <vector>

namespace CLI {
class App;
}

void AddGetCommand(CLI::App& app, CommandContext& context);

// A register that cannot be read leaves its fields out, says so and gives exit 1.
ExitCode RunGet(SensorBus& bus, const Console& console, const std::vector<const FieldInfo*>& fields,
                OutputFormat format);
