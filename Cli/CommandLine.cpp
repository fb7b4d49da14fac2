#include "CommandLine.h"

#include "Arguments.h"
#include "CalibrateCommand.h"
#include "DumpCommand.h"
#include "FieldNames.h"
#include "GetCommand.h"
#include "InfoCommand.h"
#include "LoadCommand.h"
#include "RegisterCommands.h"
#include "SelfTestCommand.h"
#include "SelfTestLimits.h"
#include "SetCommand.h"
#include "UsageError.h"
#include "WatchCommand.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr char PROGRAM_NAME[] = "gsensor";
constexpr char COMMAND_NAMES[] = "info, init, read, write, dump, load, watch, get, set, calibrate, selftest";

constexpr char REG_HELP[] =
    "Register: a decimal number 0 to 255, a 0x-hex number, or a name in any case (POWER_CTL; "
    "DATAX0 or DATA_X0). 1 to 28 are reserved; numbers above 57 go to the library as they are.";
constexpr char VALUE_HELP[] =
    "One byte in hexadecimal, as in the dialog: optional blanks, optional 0x, at most FF. "
    "10 means 0x10, not ten.";
constexpr char EXIT_CODES_HELP[] =
    "Exit codes: 0 success; 1 bus or device failure (a failed register or sample, an unexpected device id); "
    "2 usage or invalid input; 3 the port-I/O driver library inpoutx64.dll could not be bound; "
    "4 --verify read back a different value; 6 selftest: an axis changed outside its limits.";

// Built on first use: a map built before main could throw where nothing catches it.
const std::map<std::string, OutputFormat>& Formats()
{
    static const std::map<std::string, OutputFormat> formats = {
        {"text", OutputFormat::Text}, {"csv", OutputFormat::Csv}, {"json", OutputFormat::Json}};
    return formats;
}

std::string OneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

void AddFormatOption(CLI::App* command, std::string& format)
{
    command->add_option("--format", format, "Output: text (for people), csv or json")
        ->check(CLI::IsMember({"text", "csv", "json"}));
}

// Which command the error belongs to, for the hint that follows its message.
std::string HelpHint(const CLI::App& app)
{
    for (const CLI::App* command : app.get_subcommands())
        return "see 'gsensor " + command->get_name() + " --help'";
    return "see 'gsensor --help'";
}

bool KnownCommand(const std::string& name)
{
    static const std::set<std::string> commands = {"info", "init", "read", "write", "dump",     "load",
                                                    "watch", "get", "set",  "calibrate", "selftest"};
    return commands.count(name) != 0;
}

} // namespace

int RunCommandLine(int argc, const char* const* argv, SensorBus& bus, const Console& console, StopSignal& stop,
                   const ProgramInfo& program)
{
    CLI::App app{"Reads and writes the accelerometer on the SMBus through Halvik_Gsensor.dll. "
                 "Data goes to stdout, messages to stderr.",
                 PROGRAM_NAME};
    app.footer(EXIT_CODES_HELP);
    app.require_subcommand(1);
    app.set_version_flag("--version", [&] {
        const LibraryVersion library = bus.Version();
        return std::string(PROGRAM_NAME) + " " + program.version + "\nHalvik_Gsensor.dll " +
               std::to_string(library.major) + "." + std::to_string(library.minor);
    }, "Print the program's and the library's versions and exit");

    std::string format = "text";
    std::string regText;
    std::string valueText;
    std::string filePath;
    bool verify = false;
    std::string intervalText = "300";
    std::string countText;
    std::string durationText;
    std::string unitsText = "raw";
    bool startMeasuring = false;
    std::string plotPath;
    bool decode = false;
    std::vector<std::string> fieldNames;
    std::vector<std::string> assignmentTexts;
    std::string upText = "z";
    std::string samplesText = "100";
    bool dryRun = false;
    std::string supplyText = "2.5";

    CLI::App* info = app.add_subcommand("info", "Library version, driver binding, device id, power mode, "
                                                "output data rate, range and resolution; reads only");
    AddFormatOption(info, format);

    CLI::App* init = app.add_subcommand("init", "Start measuring (POWER_CTL := 0x08)");

    CLI::App* read = app.add_subcommand("read", "Read one register; prints 0xNN");
    read->add_option("REG", regText, REG_HELP)->required();

    CLI::App* write = app.add_subcommand("write", "Write one register");
    write->add_option("REG", regText, REG_HELP)->required();
    write->add_option("VALUE", valueText, VALUE_HELP)->required();
    write->add_flag("--verify", verify, "Read the register back; a different value gives exit 4");

    CLI::App* dump = app.add_subcommand("dump", "The register map: register 0, the reserved 1 to 28 (never read), "
                                                "29 to 57; a failed register shows XX and the dump goes on");
    dump->add_flag("--decode", decode, "Also each register's fields in their units, under its row (text), in "
                                       "\"fields\" (JSON) or as a second table after a blank line (CSV)");
    AddFormatOption(dump, format);

    CLI::App* load = app.add_subcommand("load", "Apply a register set written by 'dump --format json' (or by hand "
                                                "in that shape). The whole file is checked first; only R/W "
                                                "registers are written, in register order; null values are skipped");
    load->add_option("FILE", filePath, "The register set, JSON")->required();
    load->add_flag("--verify", verify, "Read each written register back; the first mismatch stops with exit 4");

    CLI::App* watch = app.add_subcommand("watch", "X, Y and Z over time, time stamps in ms since the start; "
                                                  "runs until --count, --duration or Ctrl+C");
    watch->add_option("--interval", intervalText, "Milliseconds between samples; 0: as fast as the bus allows")
        ->default_str("300");
    watch->add_option("--count", countText, "Stop after N samples");
    watch->add_option("--duration", durationText, "Stop after S seconds (a fraction is allowed)");
    watch->add_option("--units", unitsText,
                      "raw: the samples as the library returns them; g: scaled by DATA_FORMAT, read at the start")
        ->check(CLI::IsMember({"raw", "g"}))
        ->default_str("raw");
    watch->add_flag("--init", startMeasuring, "Start measuring first");
    watch->add_option("--plot", plotPath, "Also write the axes over time to this SVG file");
    AddFormatOption(watch, format);

    const std::string fieldsHelp = "Fields: " + FieldNameList() + ".";
    CLI::App* get = app.add_subcommand("get", "Read fields of the registers in their units: name = value unit");
    get->add_option("FIELD", fieldNames, "A field name, in any case (rate, range, tap_threshold ...)")->required();
    AddFormatOption(get, format);

    CLI::App* set = app.add_subcommand(
        "set", "Write fields in their units. Every item is checked before anything is written; each register "
               "is read, only the named fields change, and it is written once. Prints each field as written");
    set->add_option("FIELD=VALUE", assignmentTexts,
                    "The value in the field's unit, written or implied: rate=100, rate=12.5Hz, range=4g, "
                    "full_res=on, tap_threshold=3g or 3000mg, tap_duration=10ms, offset_x=-0.05g, "
                    "fifo_mode=stream, int_enable=data_ready,watermark (none for no source). A value between "
                    "steps is rounded to the nearest step, halves away from zero")
        ->required();
    set->add_flag("--verify", verify, "Read each written register back; a difference gives exit 4");

    CLI::App* calibrate = app.add_subcommand(
        "calibrate", "Null the offsets of a device lying at rest with one axis along gravity: the average of its "
                     "samples at 100 Hz in full resolution, taken through the FIFO, against 0 g on the level axes "
                     "and 1 g on the up axis; the offsets written, then the residual measured. The other registers "
                     "it changes are put back. A moving device is refused (exit 1, nothing written). The offsets "
                     "are volatile: the device forgets them when it loses power");
    calibrate->add_option("--up", upText, "The axis that points up: x, y or z; -x, -y or -z when it points down")
        ->default_str("z");
    calibrate->add_option("--samples", samplesText, "Samples in each average, 1 to 10000")->default_str("100");
    calibrate->add_flag("--dry-run", dryRun, "Measure and print the offsets without writing them");
    AddFormatOption(calibrate, format);

    CLI::App* selftest = app.add_subcommand(
        "selftest", "The device's electrostatic self-test at rest: 100 samples with the self-test force off and "
                    "100 with it on, at 100 Hz, full resolution, +/-16 g; each axis's change against its limits at "
                    "the supply voltage. Exit 0 when all pass, 6 when any fails, 1 for a moving device. The "
                    "registers it changes are put back");
    selftest->add_option("--supply", supplyText,
                         "The device's supply in volts, 2.0 to 3.6: the limits scale with it (2.5 V: x +50..+540, "
                         "y -540..-50, z +75..+875 counts; 3.3 V: x and y times 1.77, z times 1.47)")
        ->default_str("2.5");
    AddFormatOption(selftest, format);

    for (CLI::App* command : {info, init, read, write, dump, load, watch, get, set, calibrate, selftest})
        command->footer(EXIT_CODES_HELP);
    for (CLI::App* command : {get, set})
        command->footer(fieldsHelp + "\n" + EXIT_CODES_HELP);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        return app.exit(done, console.out, console.err);
    } catch (const CLI::ParseError& error) {
        std::string message = OneLine(error.what());
        if (app.get_subcommands().empty()) {
            // CLI11 asks for a command before it looks at what came instead; name that.
            const std::string first = argc > 1 ? argv[1] : "";
            if (first.empty())
                message = std::string("a command is required: commands are ") + COMMAND_NAMES;
            else if (first[0] == '-')
                message = "unknown option '" + first + "': give a command first; commands are " + COMMAND_NAMES;
            else if (!KnownCommand(first))
                message = "unknown command '" + first + "': commands are " + COMMAND_NAMES;
            else
                message += ": commands are " + std::string(COMMAND_NAMES);
        }
        console.Message(message + "; " + HelpHint(app));
        return EXIT_USAGE;
    }

    // Every value is checked here, before the library is called at all.
    std::function<int()> run;
    try {
        const OutputFormat outputFormat = Formats().at(format);
        if (info->parsed()) {
            run = [&, outputFormat] { return RunInfo(bus, console, outputFormat); };
        } else if (init->parsed()) {
            run = [&] { return RunInit(bus, console); };
        } else if (read->parsed()) {
            const uint8_t reg = ParseRegisterArgument(regText, RegisterUse::Read);
            run = [&, reg] { return RunRead(bus, console, reg); };
        } else if (write->parsed()) {
            const uint8_t reg = ParseRegisterArgument(regText, RegisterUse::Write);
            const uint8_t value = ParseValueArgument(valueText);
            run = [&, reg, value] { return RunWrite(bus, console, reg, value, verify); };
        } else if (dump->parsed()) {
            run = [&, outputFormat] { return RunDump(bus, console, outputFormat, decode); };
        } else if (get->parsed()) {
            std::vector<const FieldInfo*> fields;
            for (const std::string& name : fieldNames)
                fields.push_back(&ParseFieldName(name));
            run = [&, fields, outputFormat] { return RunGet(bus, console, fields, outputFormat); };
        } else if (set->parsed()) {
            const std::vector<FieldAssignment> assignments = ParseAssignments(assignmentTexts);
            run = [&, assignments] { return RunSet(bus, console, assignments, verify); };
        } else if (calibrate->parsed()) {
            CalibrateOptions options;
            options.up = ParseUpArgument(upText);
            options.samples = ParseSamplesArgument(samplesText);
            options.dryRun = dryRun;
            options.format = outputFormat;
            run = [&, options] { return RunCalibrate(bus, console, options, stop); };
        } else if (selftest->parsed()) {
            SelfTestOptions options;
            options.supplyMillivolts = ParseSupplyArgument(supplyText);
            options.format = outputFormat;
            run = [&, options] { return RunSelfTest(bus, console, options, stop); };
        } else if (load->parsed()) {
            auto settings = std::make_shared<std::vector<RegisterSetting>>(ReadRegisterSetFile(filePath));
            run = [&, settings] { return RunLoad(bus, console, *settings, verify); };
        } else {
            WatchOptions options;
            options.intervalMs = ParseIntervalArgument(intervalText);
            if (!countText.empty() || watch->count("--count") != 0)
                options.count = ParseCountArgument(countText);
            if (!durationText.empty() || watch->count("--duration") != 0)
                options.durationS = ParseDurationArgument(durationText);
            options.units = unitsText == "g" ? WatchUnits::G : WatchUnits::Raw;
            options.startMeasuring = startMeasuring;
            if (watch->count("--plot") != 0)
                options.plotPath = plotPath;
            options.format = outputFormat;
            run = [&, options] { return RunWatch(bus, console, options, stop); };
        }
        return run();
    } catch (const UsageError& error) {
        console.Message(error.what());
        return EXIT_USAGE;
    }
}
