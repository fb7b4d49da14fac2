// gsensor capture: every sample the device makes at a chosen output data rate, drained
// from its FIFO, until a count, a duration, a stop request or a failure; the registers it
// changes are put back on every one of those ends.
#pragma once

#include "CommandContext.h"
#include "Console.h"
#include "ExitCodes.h"
#include "OutputFormat.h"
#include "PacingClock.h"
#include "SampleUnits.h"
#include "SensorBus.h"
#include "StopSignal.h"

#include <cstdint>
#include <optional>
#include <string>

namespace CLI {
class App;
}

void AddCaptureCommand(CLI::App& app, CommandContext& context);

struct CaptureOptions
{
    uint8_t rateCode = 10; // BW_RATE's, 0 to 13
    std::optional<uint64_t> count;
    std::optional<double> durationS;
    WatchUnits units = WatchUnits::Raw;
    OutputFormat format = OutputFormat::Text;
    std::optional<std::string> plotPath;
};

// Throws UsageError, before any bus traffic, when the plot file cannot be created.
ExitCode RunCapture(SensorBus& bus, const Console& console, const CaptureOptions& options, StopSignal& stop);
ExitCode RunCapture(SensorBus& bus, const Console& console, const CaptureOptions& options, PacingClock& clock);
