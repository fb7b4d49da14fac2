// How calibrate and selftest run: their procedure on the bound library at the steady
// clock, then its report on stdout in the format asked for.
#pragma once

#include "BoundSession.h"
#include "Console.h"
#include "ExitCodes.h"
#include "OutputFormat.h"
#include "PacingClock.h"
#include "SensorBus.h"
#include "StopSignal.h"

#include <optional>

// A writer may add a message on stderr after its table, for what only the text says.
template <typename Report>
struct ReportWriters
{
    void (*text)(const Report& report, const Console& console);
    void (*csv)(const Report& report, const Console& console);
    void (*json)(const Report& report, const Console& console);
};

template <typename Report>
void WriteReport(const Report& report, OutputFormat format, const ReportWriters<Report>& writers,
                 const Console& console)
{
    switch (format) {
    case OutputFormat::Text:
        writers.text(report, console);
        break;
    case OutputFormat::Csv:
        writers.csv(report, console);
        break;
    case OutputFormat::Json:
        writers.json(report, console);
        break;
    }
}

// The procedure sets exitCode; its report, when it came to its end, is written
// whatever that code (a failed self-test still shows its table).
template <typename Report, typename Options>
ExitCode RunReportedProcedure(SensorBus& bus, const Console& console, StopSignal& stop, const Options& options,
                              std::optional<Report> (*procedure)(SensorBus&, PacingClock&, const Console&,
                                                                 const Options&, ExitCode&),
                              const ReportWriters<Report>& writers)
{
    BoundSession session(bus);
    if (!session.Ready(console))
        return EXIT_NO_DRIVER;
    SteadyPacingClock clock(stop);
    ExitCode exitCode = EXIT_SUCCESS_CODE;
    const std::optional<Report> report = procedure(bus, clock, console, options, exitCode);
    if (report)
        WriteReport(*report, options.format, writers, console);
    return exitCode;
}
