/*
 * Turns the command line into SoakOptions, or into nothing. CLI11 checks each value by itself
 * during the parse; the default warm-up, which depends on the length of the run, and the rules
 * that tie values together follow afterwards.
 */
#include "soak_options.h"

#include "decimal_option.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <string>

namespace halvik::soak {

namespace {

// Keeps the second counts within an int.
constexpr unsigned long long kMaxCount = (1u << 30) - 1;

}  // namespace

std::optional<SoakOptions> ParseSoakOptions(int argc, char **argv) {
    SoakOptions options;
    CLI::App app{"Soaks a program on the stand-in with chaos on", "halvik_soak_monitor"};
    // Without a name this removes the help flag, so --help fails the parse like an unknown option.
    app.set_help_flag();
    // Applies to options added after it, so it has to come first; a repeated option then takes its
    // last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    const CLI::Range count(0ull, kMaxCount);
    app.add_option("--target", options.target)
        ->transform(CLI::CheckedTransformer(
            std::map<std::string, SoakTarget>{{"dialog", SoakTarget::Dialog}, {"watch", SoakTarget::Watch}, {"capture", SoakTarget::Capture}}));
    app.add_option("--format", options.format)
        ->transform(CLI::CheckedTransformer(
            std::map<std::string, WatchFormat>{{"json", WatchFormat::Json}, {"csv", WatchFormat::Csv}}));
    app.add_option("--seed", options.seed)->check(tools::kDecimal);
    app.add_option("--seconds", options.seconds)->check(tools::kDecimal)->check(count);
    app.add_option("--period-ms", options.periodMs)->check(tools::kDecimal)->check(count);
    CLI::Option *warmup = app.add_option("--warmup-s", options.warmupSeconds)->check(tools::kDecimal)->check(count);
    app.add_option("--interval-ms", options.intervalMs)->check(tools::kDecimal)->check(count);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &) {
        return std::nullopt;
    }
    // Tells a missing option from an explicit 0, which stands. By default 20 s gives 10, 120 s
    // gives 30 and 400 s gives 60.
    if (warmup->count() == 0) {
        options.warmupSeconds = std::max(10, std::min(60, options.seconds / 4));
    }
    if (options.seconds <= 0 || options.periodMs == 0 || options.warmupSeconds >= options.seconds) {
        return std::nullopt;
    }
    return options;
}

}  // namespace halvik::soak
