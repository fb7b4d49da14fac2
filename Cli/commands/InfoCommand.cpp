/*
 * Gathers the library version, the bus lock state and four device registers into one report and
 * prints it as text, CSV or JSON. RunInfo fills the report step by step and prints it even when
 * the driver is not bound or a read fails, with the exit code telling of the trouble. The CSV form
 * is built from the JSON one, so those two share keys and order; the text form has its own labels
 * and wording.
 */
#include "InfoCommand.h"

#include "BoundSession.h"
#include "Labels.h"
#include "RegisterTable.h"
#include "ResultText.h"
#include "SensorFormat.h"

#include "FormatOption.h"

#include "Halvik_Gsensor.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The raw register bytes stay undecoded until output. An empty optional means the register was not
// read, either because the driver is not bound or because the read failed.
struct InfoReport
{
    LibraryVersion version;
    bool bound = false;
    BusLockStatus busLock;
    std::optional<uint8_t> devid;
    std::optional<uint8_t> powerCtl;
    std::optional<uint8_t> bwRate;
    std::optional<uint8_t> dataFormat;
};

std::string VersionText(const LibraryVersion& version)
{
    return std::to_string(version.major) + "." + std::to_string(version.minor);
}

// Words the lock state for the text output only; JSON and CSV reduce it to whether the lock is
// available.
std::string BusLockText(const BusLockStatus& status)
{
    switch (status.state) {
    case BusLockState::Available:
        return status.mutexName + ", can be opened";
    case BusLockState::OtherObject:
        return status.mutexName +
               ", unavailable: another kind of object has that name; transactions run without the lock";
    case BusLockState::Refused:
        return status.mutexName + ", unavailable: it exists but may not be opened here; transactions run without the lock";
    }
    // A state not handled above shows the name alone, with no claim about the lock.
    return status.mutexName;
}

// Prints without trailing zeros: 3200 gives "3200" and 12.5 gives "12.5".
std::string RateText(double hz)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.10g", hz);
    return text;
}

std::string DeviceText(uint8_t devid)
{
    return devid == EXPECTED_DEVID ? "device present" : "unexpected device id " + HexByte(devid);
}

// Field name and text of each line, in order; empty text for what could not be read.
std::vector<std::pair<std::string, std::string>> TextFields(const InfoReport& report)
{
    std::vector<std::pair<std::string, std::string>> fields;
    fields.emplace_back("library version", VersionText(report.version));
    fields.emplace_back("driver library", report.bound ? "bound" : "not bound");
    fields.emplace_back("bus lock", BusLockText(report.busLock));
    // Without a driver no register was read, so the text stops after three lines instead of
    // showing a "?" for each device value.
    if (!report.bound)
        return fields;
    fields.emplace_back("device id",
                        report.devid ? HexByte(*report.devid) + " (" + DeviceText(*report.devid) + ")" : "");
    fields.emplace_back("power mode", report.powerCtl ? (IsMeasuring(*report.powerCtl) ? "measuring" : "standby") : "");
    fields.emplace_back("output data rate", report.bwRate ? RateText(OutputDataRateHz(*report.bwRate)) + " Hz" : "");
    // Range, resolution and justify all come from one register, so they are known or unknown
    // together.
    if (report.dataFormat) {
        const DataFormat format = DecodeDataFormat(*report.dataFormat);
        fields.emplace_back("range", "+/-" + std::to_string(format.rangeG) + " g");
        fields.emplace_back(
            "resolution", (format.fullResolution ? "full, " : "") + std::to_string(format.ResolutionBits()) + " bits");
        fields.emplace_back("justify", format.leftJustified ? "left" : "right");
    } else {
        fields.emplace_back("range", "");
        fields.emplace_back("resolution", "");
        fields.emplace_back("justify", "");
    }
    return fields;
}

// Every key is present in every report, with null for what is unknown, so a consumer can rely on a
// fixed shape. Unlike the text form, this holds when the driver is not bound too.
nlohmann::ordered_json JsonReport(const InfoReport& report)
{
    nlohmann::ordered_json json;
    json["library_version"] = VersionText(report.version);
    json["driver_bound"] = report.bound;
    json["bus_lock_mutex"] = report.busLock.mutexName;
    json["bus_lock_available"] = report.busLock.state == BusLockState::Available;
    // The explicit JSON wrapper gives both branches of the conditional a common type; a string and
    // nullptr would have none.
    json["device_id"] = report.devid ? nlohmann::ordered_json(HexByte(*report.devid)) : nullptr;
    json["device_present"] = report.devid ? nlohmann::ordered_json(*report.devid == EXPECTED_DEVID) : nullptr;
    json["power_mode"] =
        report.powerCtl ? nlohmann::ordered_json(IsMeasuring(*report.powerCtl) ? "measuring" : "standby") : nullptr;
    json["output_data_rate_hz"] = report.bwRate ? nlohmann::ordered_json(OutputDataRateHz(*report.bwRate)) : nullptr;
    std::optional<DataFormat> format;
    if (report.dataFormat)
        format = DecodeDataFormat(*report.dataFormat);
    json["range_g"] = format ? nlohmann::ordered_json(format->rangeG) : nullptr;
    json["full_resolution"] = format ? nlohmann::ordered_json(format->fullResolution) : nullptr;
    json["resolution_bits"] = format ? nlohmann::ordered_json(format->ResolutionBits()) : nullptr;
    json["justify"] = format ? nlohmann::ordered_json(format->leftJustified ? "left" : "right") : nullptr;
    return json;
}

void WriteCsv(const InfoReport& report, std::ostream& out)
{
    std::string header;
    std::string row;
    // A key added to the JSON report becomes a CSV column with no change here.
    const nlohmann::ordered_json json = JsonReport(report);
    for (const auto& [key, value] : json.items()) {
        std::string text;
        if (value.is_string())
            text = value.get<std::string>();
        else if (value.is_number_float())
            text = RateText(value.get<double>());
        else if (!value.is_null())
            text = value.dump();
        // The header is tested rather than the row, because an empty first cell would leave the
        // row empty and lose its comma. The separator must also be chosen before the header grows.
        const char* separator = header.empty() ? "" : ",";
        header += separator + key;
        row += separator + CsvField(text);
    }
    out << header << "\n" << row << "\n";
}

void WriteText(const InfoReport& report, std::ostream& out)
{
    for (const auto& [field, text] : TextFields(report)) {
        char label[24];
        (void)std::snprintf(label, sizeof label, "%-18s", (field + ":").c_str());
        out << label << (text.empty() ? "?" : text) << "\n";
    }
}

} // namespace

void AddInfoCommand(CLI::App& app, CommandContext& context)
{
    // Owned jointly with the callback, since the parser stores the chosen format here after this
    // function returns.
    auto format = std::make_shared<OutputFormat>(OutputFormat::Text);
    CLI::App* command = app.add_subcommand("info",
                                           "Library version, driver binding, SMBus lock, device id, power mode, "
                                           "output data rate, range and resolution; reads only");
    AddFormatOption(*command, *format);
    command->callback(
        [&context, format] { context.exitCode = RunInfo(context.bus, context.busLock, context.console, *format); });
}

ExitCode RunInfo(SensorBus& bus, BusLockProbe& busLock, const Console& console, OutputFormat format)
{
    InfoReport report;
    // The version and the lock are collected before binding, so they are reported even when the
    // binding fails.
    report.version = bus.Version();
    report.busLock = busLock.Probe();
    BoundSession session(bus);
    report.bound = session.Ready(console);

    ExitCode exitCode = report.bound ? EXIT_SUCCESS_CODE : EXIT_NO_DRIVER;
    if (report.bound) {
        // Pairs each register with the report field it fills. A failed read leaves its field empty
        // and the loop goes on, so one bad register does not hide the others.
        const std::pair<uint8_t, std::optional<uint8_t>*> reads[] = {
            {REG_DEVID, &report.devid},
            {REG_POWER_CTL, &report.powerCtl},
            {REG_BW_RATE, &report.bwRate},
            {REG_DATA_FORMAT, &report.dataFormat},
        };
        for (const auto& [reg, target] : reads) {
            uint8_t value = 0;
            const int32_t result = bus.Read(reg, value);
            if (result == GS_OK) {
                *target = value;
            } else {
                console.Message("reading register " + RegisterLabel(reg) + " failed: " + DescribeResult(result));
                // A later failure replaces the code of an earlier one.
                exitCode = ExitCodeForResult(result);
            }
        }
        // An unexpected id is checked after all the reads and overrides their exit code. The other
        // values are still printed, though they come from a device that did not identify itself as
        // expected.
        if (report.devid && *report.devid != EXPECTED_DEVID) {
            console.Message(DeviceText(*report.devid) + " (" + HexByte(EXPECTED_DEVID) + " expected)");
            exitCode = EXIT_DEVICE_FAILURE;
        }
    }

    switch (format) {
    case OutputFormat::Text:
        WriteText(report, console.out);
        break;
    case OutputFormat::Csv:
        WriteCsv(report, console.out);
        break;
    case OutputFormat::Json:
        console.out << JsonReport(report).dump(2) << "\n";
        break;
    }
    return exitCode;
}
