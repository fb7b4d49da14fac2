// capture --trigger: the samples around an event, kept by the device's FIFO in trigger mode;
// its options, their checks and its run. The registers it changes are put back on every end.
#pragma once

#include "CaptureTiming.h"
#include "Console.h"
#include "EventList.h"
#include "ExitCodes.h"
#include "OutputFormat.h"
#include "PacingClock.h"
#include "SampleUnits.h"
#include "SensorBus.h"
#include "StopSignal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace CLI {
class App;
}

struct TriggerCaptureOptions
{
    uint8_t rateCode = 10; // BW_RATE's
    EventList events;
    int32_t pre = 16;
    uint64_t post = 16;
    uint64_t eventCount = 1;
    std::optional<double> timeoutS;
    uint32_t intervalMs = 5;
    SampleUnit units = SampleUnit::Raw;
    OutputFormat format = OutputFormat::Text;
    std::optional<std::string> plotPath;
};

// The options as given, checked once the whole command line has parsed.
struct TriggerArguments;

// Adds --trigger and the options that go with it to capture; --trigger excludes --count and --duration.
std::shared_ptr<TriggerArguments> AddTriggerOptions(CLI::App& capture);
// After capture's own footer: what --trigger does and what it changes meanwhile.
void AddTriggerHelp(CLI::App& capture);
bool TriggerGiven(const TriggerArguments& arguments);
// Capture's own checked options, with the trigger's; throws UsageError.
TriggerCaptureOptions CheckedTriggerOptions(const TriggerArguments& arguments, uint8_t rateCode, SampleUnit units,
                                            OutputFormat format, const std::optional<std::string>& plotPath);

// Throws UsageError, before any bus traffic, when the plot file cannot be created.
ExitCode RunTriggerCapture(SensorBus& bus, const Console& console, const TriggerCaptureOptions& options,
                           StopSignal& stop, CaptureTiming& timing);
ExitCode RunTriggerCapture(SensorBus& bus, const Console& console, const TriggerCaptureOptions& options,
                           PacingClock& clock, CaptureTiming& timing);
