// gsensor write: one register, read back if asked.
#pragma once

#include "CommandContext.h"

#include <cstdint>

namespace CLI {
class App;
}

void AddWriteCommand(CLI::App& app, CommandContext& context);

ExitCode RunWrite(SensorBus& bus, const Console& console, uint8_t reg, uint8_t value, bool verify);

// Reads the register back after a write; a different value gives exit 4.
ExitCode VerifyWritten(SensorBus& bus, const Console& console, uint8_t reg, uint8_t written);
