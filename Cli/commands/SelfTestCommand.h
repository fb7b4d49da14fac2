// gsensor selftest: the device's own electrostatic self-test. The change the force
// makes on each axis, on minus off, against the limits at the supply voltage; the
// registers it changes are put back at the end, also on a failure.
#pragma once

#include "CommandContext.h"
#include "Console.h"
#include "ExitCodes.h"
#include "FifoSampling.h"
#include "OutputFormat.h"
#include "PacingClock.h"
#include "SelfTestLimits.h"
#include "SensorBus.h"
#include "StopSignal.h"

#include <array>
#include <optional>

namespace CLI {
class App;
}

inline constexpr int DEFAULT_SUPPLY_MILLIVOLTS = 2500;
inline constexpr size_t SELF_TEST_SAMPLES = 100;

struct SelfTestOptions
{
    int supplyMillivolts = DEFAULT_SUPPLY_MILLIVOLTS;
    OutputFormat format = OutputFormat::Text;
};

struct AxisVerdict
{
    double off = 0; // average counts with the self-test off
    double on = 0;
    ChangeLimits limits{};

    double Change() const { return on - off; }
    bool Pass() const { return Change() >= limits.min && Change() <= limits.max; }
};

struct SelfTestReport
{
    int supplyMillivolts = DEFAULT_SUPPLY_MILLIVOLTS;
    std::array<AxisVerdict, AXIS_COUNT> axes{};

    bool Pass() const;
};

void AddSelfTestCommand(CLI::App& app, CommandContext& context);

// The procedure on a bound library. Nothing, with exitCode set after a message, when it
// did not come to its end: a bus failure, a stop request, a moving device.
std::optional<SelfTestReport> SelfTest(SensorBus& bus, PacingClock& clock, const Console& console,
                                       const SelfTestOptions& options, ExitCode& exitCode);

// 0 when every axis passes, 6 when any fails.
ExitCode RunSelfTest(SensorBus& bus, const Console& console, const SelfTestOptions& options, StopSignal& stop);
