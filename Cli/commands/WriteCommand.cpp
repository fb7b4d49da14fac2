#include "WriteCommand.h"

#include "Arguments.h"
#include "BoundSession.h"
#include "Labels.h"
#include "ResultText.h"

#include "Halvik_Gsensor.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace {

struct WriteArguments
{
    std::string regText;
    std::string valueText;
    bool verify = false;
};

} // namespace

void AddWriteCommand(CLI::App& app, CommandContext& context)
{
    auto arguments = std::make_shared<WriteArguments>();
    CLI::App* command = app.add_subcommand("write", "Write one register");
    command->add_option("REG", arguments->regText, REG_HELP)->required();
    command->add_option("VALUE", arguments->valueText, VALUE_HELP)->required();
    command->add_flag("--verify", arguments->verify, "Read the register back; a different value gives exit 4");
    command->callback([&context, arguments] {
        const uint8_t reg = ParseRegisterArgument(arguments->regText, RegisterUse::Write);
        const uint8_t value = ParseValueArgument(arguments->valueText);
        context.exitCode = RunWrite(context.bus, context.console, reg, value, arguments->verify);
    });
}

ExitCode VerifyWritten(SensorBus& bus, const Console& console, uint8_t reg, uint8_t written)
{
    uint8_t readBack = 0;
    const int32_t result = bus.Read(reg, readBack);
    if (result != GS_OK) {
        console.Message("reading register " + RegisterLabel(reg) + " back failed: " + DescribeResult(result));
        return ExitCodeForResult(result);
    }
    if (readBack != written) {
        console.Message("verify failed for register " + RegisterLabel(reg) + ": wrote " + HexByte(written) +
                        ", read back " + HexByte(readBack));
        return EXIT_VERIFY_MISMATCH;
    }
    return EXIT_SUCCESS_CODE;
}

ExitCode RunWrite(SensorBus& bus, const Console& console, uint8_t reg, uint8_t value, bool verify)
{
    BoundSession session(bus);
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;
    const int32_t result = bus.Write(reg, value);
    if (result != GS_OK) {
        console.Message("writing " + HexByte(value) + " to register " + RegisterLabel(reg) +
                        " failed: " + DescribeResult(result));
        return ExitCodeForResult(result);
    }
    return verify ? VerifyWritten(bus, console, reg, value) : EXIT_SUCCESS_CODE;
}
