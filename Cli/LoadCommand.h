// gsensor load: applies a checked register set, in register order, stopping at the
// first failure with the registers already written named.
#pragma once

#include "Console.h"
#include "ExitCodes.h"
#include "RegisterSetFile.h"
#include "SensorBus.h"

#include <string>
#include <vector>

// Reads and checks the file; throws UsageError before any bus traffic.
std::vector<RegisterSetting> ReadRegisterSetFile(const std::string& path);

ExitCode RunLoad(SensorBus& bus, const Console& console, const std::vector<RegisterSetting>& settings, bool verify);
