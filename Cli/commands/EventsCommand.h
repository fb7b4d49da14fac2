// gsensor events: the device's tap, activity, inactivity and free-fall events as they
// latch, polled from INT_SOURCE until a count, a duration or a stop request; INT_ENABLE
// is put back on every one of those ends.
#pragma once

#include "CommandContext.h"
#include "Console.h"
#include "EventList.h"
#include "ExitCodes.h"
#include "OutputFormat.h"
#include "PacingClock.h"
#include "SensorBus.h"
#include "StopSignal.h"

#include <cstdint>
#include <optional>

namespace CLI {
class App;
}

void AddEventsCommand(CLI::App& app, CommandContext& context);

struct EventsOptions
{
    EventList events;
    std::optional<uint64_t> count; // events after the start
    std::optional<double> durationS;
    uint32_t intervalMs = 10;
    OutputFormat format = OutputFormat::Text;
};

ExitCode RunEvents(SensorBus& bus, const Console& console, const EventsOptions& options, StopSignal& stop);
ExitCode RunEvents(SensorBus& bus, const Console& console, const EventsOptions& options, PacingClock& clock);
