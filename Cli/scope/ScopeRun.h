// gsensor scope's run: the device set up as capture sets it, drained on a thread of its own
// into the session while the window shows it, and every register put back however the
// window ends.
#pragma once

#include "Console.h"
#include "ExitCodes.h"
#include "SampleUnits.h"
#include "ScopeDisplay.h"
#include "ScopeEvents.h"
#include "ScopeStream.h"
#include "StopSignal.h"

#include <optional>

struct ScopeOptions
{
    uint8_t rateCode = 10; // BW_RATE's: 100 Hz
    double spanS = 10;
    SampleUnit units = SampleUnit::G;
    std::optional<EventList> events;
};

// 1 if a restore failed (or the set-up, or no window), 5 if samples were lost, else 0.
// `events` is null without --events.
ExitCode RunScope(ScopeStream& stream, ScopeEventSource* events, const Console& console, const ScopeOptions& options,
                  StopSignal& stop, ScopeDisplay& display);
