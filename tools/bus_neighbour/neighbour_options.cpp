/*
 * Turns the command line into Options, or into a message when an argument is wrong. CLI11 checks
 * single options first; the duration range and the clash between holding and --no-lock are checked
 * after parsing. Options whose absence matters are parsed into plain locals and copied into their
 * optionals only when they were given.
 */
#include "neighbour_options.h"

#include "decimal_option.h"

#include <CLI/CLI.hpp>

namespace halvik::neighbour {

namespace {

constexpr double kMaxDurationS = 3600.0;
constexpr unsigned kMaxHoldMs = 600000;

}  // namespace

std::optional<Options> ParseOptions(int argc, char **argv, std::string &error) {
    Options options;
    unsigned holdMs = 0;
    CLI::App app{"Another SMBus user on a simulated bus", "bus_neighbour"};
    // Called without a name, this removes the built-in help flag, so --help ends as a parse error
    // like any unknown option.
    app.set_help_flag();
    // As before CLI11: an option given twice takes its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // An empty name is refused because an empty bus in Options already means that none was given.
    app.add_option("--bus", options.bus, "the shared bus to join")->check([](const std::string &name) {
        return name.empty() ? std::string("--bus needs a name") : std::string();
    });
    app.add_flag("--lock,!--no-lock", options.honour_lock, "take turns on the SMBus mutex");
    CLI::Option *hold = app.add_option("--hold-ms", holdMs, "only hold the mutex this long")
                            ->check(tools::kDecimal)
                            ->check(CLI::Range(0u, kMaxHoldMs).description(""));
    app.add_flag("--die-holding", options.die_holding, "end the process while holding the mutex");
    app.add_option("--duration", options.duration_s, "seconds of transactions");
    app.add_option("--seed", options.seed, "of the values written; 0 takes the process id")->check(tools::kDecimal);
    unsigned hangAt = 0;
    CLI::Option *hang = app.add_option("--hang-in-access", hangAt, "hang for good in this port access of the run")
                            ->check(tools::kDecimal)
                            ->check(CLI::Range(1u, 100000000u).description(""));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &failure) {
        error = failure.what();
        return std::nullopt;
    }
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(options.duration_s > 0.0) || options.duration_s > kMaxDurationS) {
        error = "--duration needs seconds above 0 and up to 3600";
        return std::nullopt;
    }
    // Asks whether the option was given, not what it holds: --hold-ms 0 is a real request to take
    // the mutex and let go at once.
    if (hold->count() > 0) {
        options.hold_ms = holdMs;
    }
    if (hang->count() > 0) {
        options.hang_in_access = hangAt;
    }
    // Tests whether hold_ms is present, not its value, so it must follow the copy above; --hold-ms
    // 0 --no-lock is refused as well.
    if ((options.hold_ms || options.die_holding) && !options.honour_lock) {
        error = "--hold-ms and --die-holding take the mutex: not with --no-lock";
        return std::nullopt;
    }
    return options;
}

}  // namespace halvik::neighbour
