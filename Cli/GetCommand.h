// gsensor get: named fields in their units, each register read once.
#pragma once

#include "Console.h"
#include "ExitCodes.h"
#include "RegisterFields.h"
#include "SensorBus.h"

#include <vector>

// A register that cannot be read leaves its fields out, says so and gives exit 1.
ExitCode RunGet(SensorBus& bus, const Console& console, const std::vector<const FieldInfo*>& fields,
                OutputFormat format);
