/*
 * Starts measurement with a single bus call once a session is bound.
 */
#include "InitCommand.h"

#include "BoundSession.h"
#include "ResultText.h"

#include "Halvik_Gsensor.h"

#include <CLI/CLI.hpp>

void AddInitCommand(CLI::App& app, CommandContext& context)
{
    CLI::App* command = app.add_subcommand("init", "Start measuring (POWER_CTL := 0x08)");
    // The context is held by reference and used only when parsing runs this callback, so it must
    // still exist then.
    command->callback([&context] { context.exitCode = RunInit(context.bus, context.console); });
}

ExitCode RunInit(SensorBus& bus, const Console& console)
{
    BoundSession session(bus);
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;
    const int32_t result = bus.StartMeasuring();
    if (result != GS_OK)
        console.Message("starting measurement (POWER_CTL := 0x08) failed: " + DescribeResult(result));
    // Success and failure both take their exit code from this mapping.
    return ExitCodeForResult(result);
}
