// gsensor read: one register, printed as 0xNN.
#pragma once

#include "CommandContext.h"

#include <cstdint>

namespace CLI {
class App;
}

void AddReadCommand(CLI::App& app, CommandContext& context);

ExitCode RunRead(SensorBus& bus, const Console& console, uint8_t reg);
