#include "CaptureCommand.h"

#include "Arguments.h"
#include "BoundSession.h"
#include "CaptureOutput.h"
#include "CaptureRate.h"
#include "FifoCapture.h"
#include "FormatOption.h"
#include "Labels.h"
#include "RegisterTable.h"
#include "ResultText.h"
#include "SensorFormat.h"
#include "SvgPlot.h"
#include "UsageError.h"

#include "Halvik_Gsensor.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t POWER_CTL_MEASURE = 0x08;
constexpr uint8_t FIFO_CTL_BYPASS = 0x00;
constexpr uint8_t FIFO_CTL_STREAM = 0x80;

struct RegisterWrite
{
    uint8_t reg;
    uint8_t value;
};

// What capture changes, as it found it.
struct SavedSettings
{
    uint8_t bwRate = 0;
    uint8_t fifoCtl = 0;
    uint8_t powerCtl = 0;
};

bool ReadRegister(SensorBus& bus, const Console& console, uint8_t reg, uint8_t& value, int32_t& result)
{
    result = bus.Read(reg, value);
    if (result == GS_OK)
        return true;
    console.Message("reading " + RegisterLabel(reg) + " failed: " + DescribeResult(result) + "; nothing was changed");
    return false;
}

std::string WriteLabel(const RegisterWrite& write)
{
    return RegisterLabel(write.reg) + " := " + HexByte(write.value);
}

// Each write is tried, whatever became of the one before: as much as the bus lets is put back.
bool Restore(SensorBus& bus, const Console& console, const SavedSettings& saved)
{
    const RegisterWrite writes[] = {{REG_FIFO_CTL, FIFO_CTL_BYPASS},
                                    {REG_BW_RATE, saved.bwRate},
                                    {REG_FIFO_CTL, saved.fifoCtl},
                                    {REG_POWER_CTL, saved.powerCtl}};
    bool restored = true;
    for (const RegisterWrite& write : writes) {
        const int32_t result = bus.Write(write.reg, write.value);
        if (result != GS_OK) {
            console.Message("restoring " + WriteLabel(write) + " failed: " + DescribeResult(result));
            restored = false;
        }
    }
    if (!restored)
        console.Message("the device may be left in stream mode: 'gsensor load' of a saved dump puts it back");
    return restored;
}

std::string SummaryText(const FifoCaptureTally& tally, double rateHz)
{
    char measured[48] = "n/a";
    if (const auto rate = tally.MeasuredRateHz())
        (void)std::snprintf(measured, sizeof measured, "%.2f Hz", *rate);
    return std::to_string(tally.samples) + " samples, nominal " + RateText(rateHz) + " Hz, measured " + measured +
           ", " + std::to_string(tally.drains) + " drains, " + std::to_string(tally.overruns) + " overruns";
}

// As given; checked only once the whole command line has parsed.
struct CaptureArguments
{
    std::string rateText;
    std::string countText;
    std::string durationText;
    std::string unitsText = "raw";
    std::string plotPath;
    OutputFormat format = OutputFormat::Text;
};

CaptureOptions CheckedCaptureOptions(const CaptureArguments& arguments, const CLI::App& command)
{
    CaptureOptions options;
    options.rateCode = ParseRateArgument(arguments.rateText);
    // An option given with an empty value is still checked, and refused.
    if (!arguments.countText.empty() || command.count("--count") != 0)
        options.count = ParseCountArgument(arguments.countText);
    if (!arguments.durationText.empty() || command.count("--duration") != 0)
        options.durationS = ParseDurationArgument(arguments.durationText);
    options.units = arguments.unitsText == "g" ? WatchUnits::G : WatchUnits::Raw;
    if (command.count("--plot") != 0)
        options.plotPath = arguments.plotPath;
    options.format = arguments.format;
    return options;
}

} // namespace

void AddCaptureCommand(CLI::App& app, CommandContext& context)
{
    auto arguments = std::make_shared<CaptureArguments>();
    CLI::App* command = app.add_subcommand(
        "capture", "Every sample the device makes at an output data rate, drained from its FIFO: k (from 0), "
                   "t_ms = k x 1000 / rate on the device's clock, x, y, z; runs until --count, --duration or "
                   "Ctrl+C. It sets FIFO_CTL, BW_RATE and POWER_CTL and puts them back at the end");
    command
        ->add_option("--rate", arguments->rateText,
                     "Output data rate in Hz: 0.10 0.20 0.39 0.78 1.56 3.13 6.25 12.5 25 50 100 200 400 800 "
                     "(or exactly 0.09765625 ... 3.125). 1600 and 3200 need more than a 100 kHz SMBus carries")
        ->required();
    CLI::Option* count = command->add_option("--count", arguments->countText, "Stop after N samples");
    command
        ->add_option("--duration", arguments->durationText,
                     "Stop after the samples of S seconds (S x rate of them; a fraction is allowed)")
        ->excludes(count);
    command
        ->add_option("--units", arguments->unitsText,
                     "raw: the samples as the device gives them; g: scaled by DATA_FORMAT, read at the start")
        ->check(CLI::IsMember({"raw", "g"}))
        ->capture_default_str();
    command->add_option("--plot", arguments->plotPath, "Also write the axes over time to this SVG file");
    AddFormatOption(*command, arguments->format);
    command->footer(
        "A drain that finds the FIFO full (32 samples) counts an overrun: samples were lost, exit 5. Capture "
        "cannot prevent two things: another program reading the data registers meanwhile (the dialog's live view, "
        "a watch) takes samples from the FIFO; and a capture killed outright, not stopped with Ctrl+C, leaves the "
        "device in stream mode: 'gsensor load' of a dump saved before puts it back.");
    command->callback([&context, arguments, command] {
        const CaptureOptions options = CheckedCaptureOptions(*arguments, *command);
        context.exitCode = RunCapture(context.bus, context.console, options, context.stop);
    });
}

ExitCode RunCapture(SensorBus& bus, const Console& console, const CaptureOptions& options, StopSignal& stop)
{
    SteadyPacingClock clock(stop);
    return RunCapture(bus, console, options, clock);
}

ExitCode RunCapture(SensorBus& bus, const Console& console, const CaptureOptions& options, PacingClock& clock)
{
    std::ofstream plot;
    if (options.plotPath) {
        plot.open(*options.plotPath, std::ios::binary | std::ios::trunc);
        if (!plot)
            throw UsageError("--plot '" + *options.plotPath + "' cannot be created: give a writable file name");
    }

    BoundSession session(bus);
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;

    SavedSettings saved;
    uint8_t dataFormat = 0;
    int32_t result = GS_OK;
    if (!ReadRegister(bus, console, REG_BW_RATE, saved.bwRate, result) ||
        !ReadRegister(bus, console, REG_FIFO_CTL, saved.fifoCtl, result) ||
        !ReadRegister(bus, console, REG_POWER_CTL, saved.powerCtl, result) ||
        (options.units == WatchUnits::G && !ReadRegister(bus, console, REG_DATA_FORMAT, dataFormat, result)))
        return ExitCodeForResult(result);

    const double rateHz = OutputDataRateHz(options.rateCode);
    // Bypass first empties the FIFO; LOW_POWER stays clear, its noise is not what a capture is for.
    const RegisterWrite setup[] = {{REG_FIFO_CTL, FIFO_CTL_BYPASS},
                                   {REG_BW_RATE, options.rateCode},
                                   {REG_POWER_CTL, static_cast<uint8_t>(saved.powerCtl | POWER_CTL_MEASURE)},
                                   {REG_FIFO_CTL, FIFO_CTL_STREAM | CAPTURE_WATERMARK}};
    for (const RegisterWrite& write : setup) {
        result = bus.Write(write.reg, write.value);
        if (result != GS_OK) {
            console.Message("setting up the capture, " + WriteLabel(write) + " failed: " + DescribeResult(result));
            Restore(bus, console, saved);
            return ExitCodeForResult(result);
        }
    }

    CaptureWriter writer(console.out, options.format, SampleUnits(options.units, DecodeDataFormat(dataFormat)),
                         rateHz);
    writer.Header();
    std::vector<WatchSample> plotted;
    FifoCapturePlan plan;
    plan.rateHz = rateHz;
    if (options.count)
        plan.maxSamples = *options.count;
    if (options.durationS) {
        // The samples of that much device time, and no longer to wait for them than that and a
        // little more: a device that loses or slows down still ends on time.
        const auto made = static_cast<uint64_t>(std::ceil(*options.durationS * rateHz));
        plan.maxSamples = std::min(plan.maxSamples, made);
        plan.endMs = clock.NowMs() + *options.durationS * 1000.0 + 1000.0 / rateHz + 2 * DrainPeriodMs(rateHz);
    }
    CaptureSink sink;
    sink.sample = [&](const CapturedSample& sample) {
        writer.Sample(sample);
        if (plot.is_open()) {
            WatchSample point;
            point.tMs = static_cast<int64_t>(std::floor(writer.TimeMs(sample.k)));
            point.axes = {sample.x, sample.y, sample.z};
            plotted.push_back(point);
        }
    };
    sink.beforeWait = [&] { console.out.flush(); };
    const FifoCaptureTally tally = DrainFifo(bus, clock, plan, sink);
    console.out.flush();

    if (tally.failure)
        console.Message("draining the FIFO failed after " + std::to_string(tally.samples) +
                        " samples: " + DescribeResult(*tally.failure));
    const bool restored = Restore(bus, console, saved);
    if (tally.overruns != 0)
        console.Message("samples were lost: " + std::to_string(tally.overruns) +
                        " drains found the FIFO full; a slower rate, a less busy bus or no other reader of the "
                        "data registers avoids that");
    console.Message(SummaryText(tally, rateHz));
    if (plot.is_open()) {
        const SampleUnits units(options.units, DecodeDataFormat(dataFormat));
        WriteSvgPlot(plot, plotted, [&](int16_t raw) { return units.Value(raw); }, units.PlotLabel());
        if (!plot.flush())
            console.Message("writing the plot '" + *options.plotPath + "' failed");
    }
    if (tally.failure)
        return ExitCodeForResult(*tally.failure);
    if (!restored)
        return EXIT_DEVICE_FAILURE;
    return tally.overruns != 0 ? EXIT_SAMPLES_LOST : EXIT_SUCCESS_CODE;
}
