#include "ReadCommand.h"

#include "Arguments.h"
#include "BoundSession.h"
#include "Labels.h"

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
    const BusResult result = bus.Read(reg, value);
    if (!result.Ok()) {
        console.Message("reading register " + RegisterLabel(reg) + " failed: " + result.Text());
        return result.Exit();
    }
    console.out << HexByte(value) << "\n";
    return EXIT_SUCCESS_CODE;
}
