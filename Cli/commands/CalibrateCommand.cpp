#include "CalibrateCommand.h"

#include "BoundSession.h"
#include "FormatOption.h"
#include "Labels.h"
#include "RegisterFields.h"
#include "RestMeasurement.h"
#include "ResultText.h"
#include "UsageError.h"

#include "Halvik_Gsensor.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr size_t MAX_SAMPLES = 10000;
constexpr char AXIS_NAMES[AXIS_COUNT][2] = {"x", "y", "z"};
constexpr char VOLATILE_NOTE[] =
    "the offsets are volatile: the device forgets them when it loses power; calibrate again after each power-up";
constexpr double MICRO_PER_MILLI = 1000.0;

const FieldInfo& OffsetField(size_t axis)
{
    static const char* const names[AXIS_COUNT] = {"offset_x", "offset_y", "offset_z"};
    return *FindField(names[axis]);
}

uint8_t OffsetCode(int steps)
{
    return static_cast<uint8_t>(steps & 0xFF);
}

double OffsetMg(int steps)
{
    return steps * static_cast<double>(OffsetField(0).stepMicro) / MICRO_PER_MILLI;
}

// Rounded as shown; + 0.0 turns a rounded -0 into 0.
double Tenths(double value)
{
    return std::round(value * 10.0) / 10.0 + 0.0;
}

std::string Signed(const char* format, double value)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, format, value);
    return text;
}

void WriteText(const CalibrationReport& report, std::ostream& out)
{
    out << "calibrated with " << report.up.Name() << " up, " << report.samples << " samples at 100 Hz each\n";
    out << "axis    average        offset             residual\n";
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        char line[120];
        (void)std::snprintf(line, sizeof line, "%-4s %+9.1f mg   %s %+9.3f mg   %s", AXIS_NAMES[axis],
                            Tenths(report.averageMg[axis]), HexByte(OffsetCode(report.offsetSteps[axis])).c_str(),
                            OffsetMg(report.offsetSteps[axis]),
                            report.residualMg ? Signed("%+6.1f mg", Tenths((*report.residualMg)[axis])).c_str() : "-");
        out << line << "\n";
    }
    if (report.written)
        out << "offsets written; " << VOLATILE_NOTE << "\n";
    else
        out << "dry run: no offset was written\n";
}

void WriteCsv(const CalibrationReport& report, std::ostream& out)
{
    out << "axis,average_mg,offset,offset_mg,residual_mg,written\n";
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        out << AXIS_NAMES[axis] << "," << Signed("%.1f", Tenths(report.averageMg[axis])) << ","
            << HexByte(OffsetCode(report.offsetSteps[axis])) << ","
            << Signed("%.3f", OffsetMg(report.offsetSteps[axis])) << ","
            << (report.residualMg ? Signed("%.1f", Tenths((*report.residualMg)[axis])) : "") << ","
            << (report.written ? "true" : "false") << "\n";
    }
}

void WriteJson(const CalibrationReport& report, std::ostream& out)
{
    nlohmann::ordered_json average, offsets, offsetsMg, residual;
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        average[AXIS_NAMES[axis]] = Tenths(report.averageMg[axis]);
        offsets[AXIS_NAMES[axis]] = HexByte(OffsetCode(report.offsetSteps[axis]));
        offsetsMg[AXIS_NAMES[axis]] = OffsetMg(report.offsetSteps[axis]);
        if (report.residualMg)
            residual[AXIS_NAMES[axis]] = Tenths((*report.residualMg)[axis]);
    }
    nlohmann::ordered_json document;
    document["up"] = report.up.Name();
    document["samples"] = report.samples;
    document["average_mg"] = average;
    document["offsets"] = offsets;
    document["offsets_mg"] = offsetsMg;
    document["residual_mg"] = report.residualMg ? residual : nlohmann::ordered_json(nullptr);
    document["written"] = report.written;
    out << document.dump(2) << "\n";
}

// Reads the offsets as found: what they add is taken out of the first average.
bool ReadFoundOffsets(SensorBus& bus, const Console& console, std::array<int, AXIS_COUNT>& steps, ExitCode& exitCode)
{
    for (size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        uint8_t value = 0;
        const int32_t result = bus.Read(OffsetField(axis).reg, value);
        if (result != GS_OK) {
            console.Message("reading register " + RegisterLabel(OffsetField(axis).reg) +
                            " failed: " + DescribeResult(result) + "; nothing was written");
            exitCode = ExitCodeForResult(result);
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
            const int32_t result = bus.Write(OffsetField(axis).reg, EncodeField(OffsetField(axis), 0, code));
            if (result != GS_OK) {
                console.Message("writing " + HexByte(code) + " to register " + RegisterLabel(OffsetField(axis).reg) +
                                " failed: " + DescribeResult(result) +
                                "; offsets already written: " + OffsetList(report.offsetSteps, axis));
                measurement.Finish();
                exitCode = ExitCodeForResult(result);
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
    BoundSession session(bus);
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;
    SteadyPacingClock clock(stop);
    ExitCode exitCode = EXIT_SUCCESS_CODE;
    const std::optional<CalibrationReport> report = Calibrate(bus, clock, console, options, exitCode);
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
    if (report->written && options.format != OutputFormat::Text)
        console.Message(VOLATILE_NOTE);
    return exitCode;
}
