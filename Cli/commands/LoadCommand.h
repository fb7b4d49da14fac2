// gsensor load: applies a checked register set, in register order, stopping at the
// first failure with the registers already written named.
#pragma once

#include "CommandContext.h"
#include "RegisterSetFile.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

void AddLoadCommand(CLI::App& app, CommandContext& context);

// Reads and checks the file; throws UsageError before any bus traffic.
std::vector<RegisterSetting> ReadRegisterSetFile(const std::string& path);

ExitCode RunLoad(SensorBus& bus, const Console& console, const std::vector<RegisterSetting>& settings, bool verify);
