#include "ReadCommand.h"

#include "Arguments.h"
#include "BoundSession.h"
#include "Labels.h"
#include "ResultText.h"

#include "Halvik_Gsensor.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

void AddReadCommand(CLI::App& app, CommandContext& context)
{
    auto regText = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand("read", "Read one register; prints 0xNN");
    command->add_option("REG", *regText, REG_HELP)->required();
    command->callback([&context, regText] {
        const uint8_t reg = ParseRegisterArgument(*regText, RegisterUse::Read);
        context.exitCode = RunRead(context.bus, context.console, reg);
    });
}

ExitCode RunRead(SensorBus& bus, const Console& console, uint8_t reg)
{
    BoundSession session(bus);
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;
    uint8_t value = 0;
    const int32_t result = bus.Read(reg, value);
    if (result != GS_OK) {
        console.Message("reading register " + RegisterLabel(reg) + " failed: " + DescribeResult(result));
        return ExitCodeForResult(result);
    }
    console.out << HexByte(value) << "\n";
    return EXIT_SUCCESS_CODE;
}
