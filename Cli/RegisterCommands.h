// gsensor init, read and write: one library operation each, with arguments already checked.
#pragma once

#include "Console.h"
#include "ExitCodes.h"
#include "SensorBus.h"

#include <cstdint>

ExitCode RunInit(SensorBus& bus, const Console& console);
ExitCode RunRead(SensorBus& bus, const Console& console, uint8_t reg);
ExitCode RunWrite(SensorBus& bus, const Console& console, uint8_t reg, uint8_t value, bool verify);

// Reads the register back after a write; a different value gives exit 4.
ExitCode VerifyWritten(SensorBus& bus, const Console& console, uint8_t reg, uint8_t written);
