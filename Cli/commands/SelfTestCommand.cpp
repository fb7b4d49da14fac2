#include "SelfTestCommand.h"

#include "BoundSession.h"
#include "FormatOption.h"
#include "RestMeasurement.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr char AXIS_NAMES[AXIS_COUNT][2] = {"x", "y", "z"};
constexpr double MILLIVOLTS_PER_VOLT = 1000.0;

// Rounded as shown; + 0.0 turns a rounded -0 into 0.
double Tenths(double value)
{
    return std::round(value * 10.0) / 10.0 + 0.0;
}

double Hundredths(double value)
{
    return std::round(value * 100.0) / 100.0 + 0.0;
}

std::string Number(const char* format, double value)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, format, value);
    return text;
}

// "2.5", "3.125": the millivolts given, no trailing zeros.
std::string VoltsText(int millivolts)
{
    std::string text = Number("%.3f", millivolts / MILLIVOLTS_PER_VOLT);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::string FailedAxes(const SelfTestReport& report)
{
    std::string failed;
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        const AxisVerdict& verdict = report.axes[axis];
        if (!verdict.Pass())
            failed += (failed.empty() ? "" : "; ") + std::string(AXIS_NAMES[axis]) + " changed " +
                      Number("%+.1f", verdict.Change()) + " counts, outside " + std::to_string(verdict.limits.min) +
                      " to " + std::to_string(verdict.limits.max);
    }
    return failed;
}

void WriteText(const SelfTestReport& report, std::ostream& out)
{
    out << "self-test at " << VoltsText(report.supplyMillivolts) << " V supply, " << SELF_TEST_SAMPLES
        << " samples each way, in counts of 3.9 mg\n";
    out << "axis       off        on    change    min    max  result\n";
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        const AxisVerdict& verdict = report.axes[axis];
        char line[120];
        (void)std::snprintf(line, sizeof line, "%-4s %+9.1f %+9.1f %+9.1f %6d %6d  %s", AXIS_NAMES[axis],
                            Tenths(verdict.off), Tenths(verdict.on), Tenths(verdict.Change()), verdict.limits.min,
                            verdict.limits.max, verdict.Pass() ? "PASS" : "FAIL");
        out << line << "\n";
    }
    out << (report.Pass() ? "self-test passed" : "self-test FAILED") << "\n";
}

void WriteCsv(const SelfTestReport& report, std::ostream& out)
{
    out << "axis,off,on,change,min,max,pass\n";
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        const AxisVerdict& verdict = report.axes[axis];
        out << AXIS_NAMES[axis] << "," << Number("%.2f", Hundredths(verdict.off)) << ","
            << Number("%.2f", Hundredths(verdict.on)) << "," << Number("%.2f", Hundredths(verdict.Change())) << ","
            << verdict.limits.min << "," << verdict.limits.max << "," << (verdict.Pass() ? "true" : "false") << "\n";
    }
}

void WriteJson(const SelfTestReport& report, std::ostream& out)
{
    nlohmann::ordered_json axes = nlohmann::ordered_json::array();
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        const AxisVerdict& verdict = report.axes[axis];
        nlohmann::ordered_json entry;
        entry["axis"] = AXIS_NAMES[axis];
        entry["off"] = Hundredths(verdict.off);
        entry["on"] = Hundredths(verdict.on);
        entry["change"] = Hundredths(verdict.Change());
        entry["min"] = verdict.limits.min;
        entry["max"] = verdict.limits.max;
        entry["pass"] = verdict.Pass();
        axes.push_back(entry);
    }
    nlohmann::ordered_json document;
    document["supply_v"] = report.supplyMillivolts / MILLIVOLTS_PER_VOLT;
    document["pass"] = report.Pass();
    document["axes"] = axes;
    out << document.dump(2) << "\n";
}

struct SelfTestArguments
{
    std::string supplyText = "2.5";
    OutputFormat format = OutputFormat::Text;
};

} // namespace

void AddSelfTestCommand(CLI::App& app, CommandContext& context)
{
    auto arguments = std::make_shared<SelfTestArguments>();
    CLI::App* command = app.add_subcommand(
        "selftest",
        "The device's electrostatic self-test at rest: 100 samples with the self-test force off and "
        "100 with it on, at 100 Hz, full resolution, +/-16 g; each axis's change against its limits at "
        "the supply voltage. Exit 0 when all pass, 6 when any fails, 1 for a moving device. The "
        "registers it changes are put back");
    command
        ->add_option("--supply", arguments->supplyText,
                     "The device's supply in volts, 2.0 to 3.6: the limits scale with it (2.5 V: x +50..+540, "
                     "y -540..-50, z +75..+875 counts; 3.3 V: x and y times 1.77, z times 1.47)")
        ->capture_default_str();
    AddFormatOption(*command, arguments->format);
    command->callback([&context, arguments] {
        SelfTestOptions options;
        options.supplyMillivolts = ParseSupplyArgument(arguments->supplyText);
        options.format = arguments->format;
        context.exitCode = RunSelfTest(context.bus, context.console, options, context.stop);
    });
}

bool SelfTestReport::Pass() const
{
    for (const AxisVerdict& verdict : axes) {
        if (!verdict.Pass())
            return false;
    }
    return true;
}

std::optional<SelfTestReport> SelfTest(SensorBus& bus, PacingClock& clock, const Console& console,
                                       const SelfTestOptions& options, ExitCode& exitCode)
{
    RestMeasurement measurement(bus, clock, console);
    const auto fail = [&] {
        exitCode = measurement.FailureCode();
        measurement.Finish();
        return std::nullopt;
    };
    if (!measurement.Start())
        return fail();
    const std::optional<AxisSums> off = measurement.Average(SELF_TEST_SAMPLES, "the average with the self-test off");
    if (!off || !measurement.Apply({{"self_test", "on"}}))
        return fail();
    const std::optional<AxisSums> on = measurement.Average(SELF_TEST_SAMPLES, "the average with the self-test on");
    if (!on || !measurement.Apply({{"self_test", "off"}}))
        return fail();
    const std::optional<std::string> moving = MovementSeen(*off) ? MovementSeen(*off) : MovementSeen(*on);
    if (moving) {
        console.Message("the device moved during the self-test (standard deviation " + *moving +
                        "; at rest at most 20 mg): run it lying still");
        measurement.Finish();
        exitCode = EXIT_DEVICE_FAILURE;
        return std::nullopt;
    }
    if (!measurement.Finish()) {
        exitCode = measurement.FailureCode();
        return std::nullopt;
    }

    SelfTestReport report;
    report.supplyMillivolts = options.supplyMillivolts;
    const std::array<ChangeLimits, AXIS_COUNT> limits = SelfTestLimitsAt(options.supplyMillivolts);
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis)
        report.axes[axis] = {off->Mean(axis), on->Mean(axis), limits[axis]};
    exitCode = report.Pass() ? EXIT_SUCCESS_CODE : EXIT_SELF_TEST_FAILED;
    if (!report.Pass())
        console.Message("self-test failed: " + FailedAxes(report));
    return report;
}

ExitCode RunSelfTest(SensorBus& bus, const Console& console, const SelfTestOptions& options, StopSignal& stop)
{
    BoundSession session(bus);
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;
    SteadyPacingClock clock(stop);
    ExitCode exitCode = EXIT_SUCCESS_CODE;
    const std::optional<SelfTestReport> report = SelfTest(bus, clock, console, options, exitCode);
    if (!report)
        return exitCode;
    switch (options.format) {
    case OutputFormat::Text:
        WriteText(*report, console.out);
        break;
    case OutputFormat::Csv:
        WriteCsv(*report, console.out);
        break;
    case OutputFormat::Json:
        WriteJson(*report, console.out);
        break;
    }
    return exitCode;
}
