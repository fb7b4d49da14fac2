#include "CalibrateCommand.h"

#include "CalibrateOutput.h"
#include "FormatOption.h"
#include "Labels.h"
#include "RegisterFields.h"
#include "RestMeasurement.h"
#include "UsageError.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace {

constexpr size_t MAX_SAMPLES = 10000;

const FieldInfo& OffsetField(size_t axis)
{
    static const char* const names[AXIS_COUNT] = {"offset_x", "offset_y", "offset_z"};
    return *FindField(names[axis]);
}

// Reads the offsets as found: what they add is taken out of the first average.
bool ReadFoundOffsets(SensorBus& bus, const Console& console, std::array<int, AXIS_COUNT>& steps, ExitCode& exitCode)
{
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        uint8_t value = 0;
        const BusResult result = bus.Read(OffsetField(axis).reg, value);
        if (!result.Ok()) {
            console.Message("reading register " + RegisterLabel(OffsetField(axis).reg) +
                            " failed: " + result.Text() + "; nothing was written");
            exitCode = result.Exit();
            return false;
        }
        steps[axis] = value < 0x80 ? value : value - 0x100; // two's complement
    }
    return true;
}

std::string OffsetList(const std::array<int, AXIS_COUNT>& steps, size_t count)
{
    std::string list;
    for (size_t axis = 0; axis < count; ++axis)
        list +=
            (axis == 0 ? "" : ", ") + RegisterLabel(OffsetField(axis).reg) + " = " + HexByte(OffsetCode(steps[axis]));
    return list.empty() ? "none" : list;
}

struct CalibrateArguments
{
    std::string upText = "z";
    std::string samplesText = "100";
    bool dryRun = false;
    OutputFormat format = OutputFormat::Text;
};

} // namespace

void AddCalibrateCommand(CLI::App& app, CommandContext& context)
{
    auto arguments = std::make_shared<CalibrateArguments>();
    CLI::App* command = app.add_subcommand(
        "calibrate",
        "Null the offsets of a device lying at rest with one axis along gravity: the average of its "
        "samples at 100 Hz in full resolution, taken through the FIFO, against 0 g on the level axes "
        "and 1 g on the up axis; the offsets written, then the residual measured. The other registers "
        "it changes are put back. A moving device is refused (exit 1, nothing written). The offsets "
        "are volatile: the device forgets them when it loses power");
    command
        ->add_option("--up", arguments->upText, "The axis that points up: x, y or z; -x, -y or -z when it points down")
        ->capture_default_str();
    command->add_option("--samples", arguments->samplesText, "Samples in each average, 1 to 10000")
        ->capture_default_str();
    command->add_flag("--dry-run", arguments->dryRun, "Measure and print the offsets without writing them");
    AddFormatOption(*command, arguments->format);
    command->callback([&context, arguments] {
        CalibrateOptions options;
        options.up = ParseUpArgument(arguments->upText);
        options.samples = ParseSamplesArgument(arguments->samplesText);
        options.dryRun = arguments->dryRun;
        options.format = arguments->format;
        context.exitCode = RunCalibrate(context.bus, context.console, options, context.stop);
    });
}

size_t ParseSamplesArgument(std::string_view text)
{
    size_t value = 0;
    bool wellFormed = !text.empty() && text.size() <= 5;
    for (char c : text) {
        wellFormed = wellFormed && c >= '0' && c <= '9';
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    if (!wellFormed || value < 1 || value > MAX_SAMPLES)
        throw UsageError("--samples '" + std::string(text) + "': give a whole number of samples, 1 to 10000");
    return value;
}

std::optional<CalibrationReport> Calibrate(SensorBus& bus, PacingClock& clock, const Console& console,
                                           const CalibrateOptions& options, ExitCode& exitCode)
{
    std::array<int, AXIS_COUNT> found{};
    if (!ReadFoundOffsets(bus, console, found, exitCode))
        return std::nullopt;

    RestMeasurement measurement(bus, clock, console);
    const auto fail = [&] {
        exitCode = measurement.FailureCode();
        measurement.Finish();
        return std::nullopt;
    };
    if (!measurement.Start())
        return fail();
    const std::optional<AxisSums> before = measurement.Average(options.samples, "the average");
    if (!before)
        return fail();
    if (const std::optional<std::string> moving = MovementSeen(*before)) {
        console.Message("the device moved during the average (standard deviation " + *moving +
                        "; at rest at most 20 mg): calibrate it lying still; no offset was written");
        measurement.Finish();
        exitCode = EXIT_DEVICE_FAILURE;
        return std::nullopt;
    }

    CalibrationReport report;
    report.up = options.up;
    report.samples = options.samples;
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        report.averageMg[axis] = CountsToMg(AverageWithoutOffset(*before, axis, found[axis]));
        report.offsetSteps[axis] = OffsetSteps(*before, axis, found[axis], IdealCounts(options.up, axis));
    }
    if (!options.dryRun) {
        for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
            const uint8_t code = OffsetCode(report.offsetSteps[axis]);
            const BusResult result = bus.Write(OffsetField(axis).reg, EncodeField(OffsetField(axis), 0, code));
            if (!result.Ok()) {
                console.Message("writing " + HexByte(code) + " to register " + RegisterLabel(OffsetField(axis).reg) +
                                " failed: " + result.Text() +
                                "; offsets already written: " + OffsetList(report.offsetSteps, axis));
                measurement.Finish();
                exitCode = result.Exit();
                return std::nullopt;
            }
        }
        report.written = true;
        const std::optional<AxisSums> after = measurement.Average(options.samples, "the residual");
        if (!after) {
            console.Message("the offsets were written (" + OffsetList(report.offsetSteps, AXIS_COUNT) +
                            ") but their residual is unknown");
            return fail();
        }
        std::array<double, AXIS_COUNT> residual{};
        for (size_t axis = 0; axis < AXIS_COUNT; ++axis)
            residual[axis] = CountsToMg(after->Mean(axis) - static_cast<double>(IdealCounts(options.up, axis)));
        report.residualMg = residual;
    }
    if (!measurement.Finish())
        exitCode = measurement.FailureCode();
    return report;
}

ExitCode RunCalibrate(SensorBus& bus, const Console& console, const CalibrateOptions& options, StopSignal& stop)
{
    return RunReportedProcedure(bus, console, stop, options, Calibrate, CALIBRATION_WRITERS);
}
