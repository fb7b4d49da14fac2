#include "neighbour_options.h"

#include <cerrno>
#include <cstdlib>

namespace halvik::neighbour {

namespace {

constexpr double kMaxDurationS = 3600.0;
constexpr unsigned long kMaxHoldMs = 600000;

std::optional<unsigned long> ParseCount(const char *text, unsigned long max) {
    if (text == nullptr || *text < '0' || *text > '9') {
        return std::nullopt;
    }
    char *end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseSeconds(const char *text) {
    if (text == nullptr || *text < '0' || *text > '9') {
        return std::nullopt;
    }
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    if (*end != '\0' || !(value > 0.0) || value > kMaxDurationS) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char **argv, std::string &error) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--lock") {
            options.honour_lock = true;
        } else if (arg == "--no-lock") {
            options.honour_lock = false;
        } else if (arg == "--die-holding") {
            options.die_holding = true;
        } else if (arg == "--bus") {
            if (value == nullptr || *value == '\0') {
                error = "--bus needs a name";
                return std::nullopt;
            }
            options.bus = value;
            ++i;
        } else if (arg == "--hold-ms") {
            const auto ms = ParseCount(value, kMaxHoldMs);
            if (!ms) {
                error = "--hold-ms needs a whole number of milliseconds up to 600000";
                return std::nullopt;
            }
            options.hold_ms = static_cast<unsigned>(*ms);
            ++i;
        } else if (arg == "--duration") {
            const auto seconds = ParseSeconds(value);
            if (!seconds) {
                error = "--duration needs seconds above 0 and up to 3600";
                return std::nullopt;
            }
            options.duration_s = *seconds;
            ++i;
        } else if (arg == "--seed") {
            const auto seed = ParseCount(value, 0xFFFFFFFFul);
            if (!seed) {
                error = "--seed needs a whole number";
                return std::nullopt;
            }
            options.seed = static_cast<unsigned>(*seed);
            ++i;
        } else {
            error = "unknown argument: " + arg;
            return std::nullopt;
        }
    }
    if ((options.hold_ms || options.die_holding) && !options.honour_lock) {
        error = "--hold-ms and --die-holding take the mutex: not with --no-lock";
        return std::nullopt;
    }
    return options;
}

}  // namespace halvik::neighbour
