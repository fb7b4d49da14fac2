/*
 * Applies a register set from a JSON file to the device. The callback reads and checks the whole
 * file before RunLoad binds a session, so a bad file is refused with nothing written. RunLoad then
 * writes the settings in the order given, optionally verifying each one, and stops at the first
 * failure. Registers already written are not rolled back; the message lists them instead.
 */
#include "LoadCommand.h"

#include "BoundSession.h"
#include "Labels.h"
#include "ResultText.h"
#include "UsageError.h"
#include "WriteCommand.h"

#include "Halvik_Gsensor.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Names the first `written` settings, so the count must not exceed the list. Two settings give
// "already written:" followed by both registers and their values, separated by a comma.
std::string WrittenList(const std::vector<RegisterSetting>& settings, size_t written)
{
    if (written == 0)
        return "no register was written";
    std::string list = "already written:";
    for (size_t i = 0; i < written; ++i)
        list += (i == 0 ? " " : ", ") + RegisterLabel(settings[i].reg) + " = " + HexByte(settings[i].value);
    return list;
}

struct LoadArguments
{
    std::string filePath;
    bool verify = false;
};

} // namespace

void AddLoadCommand(CLI::App& app, CommandContext& context)
{
    auto arguments = std::make_shared<LoadArguments>();
    CLI::App* command = app.add_subcommand("load",
                                           "Apply a register set written by 'dump --format json' (or by "
                                           "hand in that shape). The whole file is checked first; only R/W "
                                           "registers are written, in register order; null values are skipped");
    command->add_option("FILE", arguments->filePath, "The register set, JSON")->required();
    command->add_flag("--verify", arguments->verify,
                      "Read each written register back; the first mismatch stops with exit 4");
    command->callback([&context, arguments] {
        // A UsageError thrown here leaves the callback before RunLoad is reached.
        const std::vector<RegisterSetting> settings = ReadRegisterSetFile(arguments->filePath);
        context.exitCode = RunLoad(context.bus, context.console, settings, arguments->verify);
    });
}

std::vector<RegisterSetting> ReadRegisterSetFile(const std::string& path)
{
    // Binary mode passes the bytes to the checker unchanged, without newline translation.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw UsageError("FILE '" + path +
                         "' cannot be read: give a register set that 'gsensor dump --format json' wrote");
    std::ostringstream text;
    text << file.rdbuf();
    return CheckRegisterSet(text.str(), path);
}

ExitCode RunLoad(SensorBus& bus, const Console& console, const std::vector<RegisterSetting>& settings, bool verify)
{
    BoundSession session(bus);
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;
    for (size_t i = 0; i < settings.size(); ++i) {
        const RegisterSetting& setting = settings[i];
        const int32_t result = bus.Write(setting.reg, setting.value);
        if (result != GS_OK) {
            // The failed setting at index i is left out of the list: a failure at index 2 names
            // settings 0 and 1.
            console.Message("writing " + HexByte(setting.value) + " to register " + RegisterLabel(setting.reg) +
                            " failed: " + DescribeResult(result) + "; load stopped, " + WrittenList(settings, i));
            return ExitCodeForResult(result);
        }
        if (verify) {
            const ExitCode verified = VerifyWritten(bus, console, setting.reg, setting.value);
            if (verified != EXIT_SUCCESS_CODE) {
                // Here the write itself succeeded and only the check failed, so the current
                // register counts as written, hence i + 1.
                console.Message("load stopped, " + WrittenList(settings, i + 1));
                return verified;
            }
        }
    }
    // An empty set also ends here, having written nothing.
    return EXIT_SUCCESS_CODE;
}
