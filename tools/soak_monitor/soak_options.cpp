#include "soak_options.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace halvik::soak {

namespace {

std::optional<unsigned long long> Number(const char *text) {
    char *end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || text[0] == '-') {
        return std::nullopt;
    }
    return value;
}

bool Apply(SoakOptions &options, const std::string &name, const char *value, bool &warmupGiven) {
    if (name == "--target" || name == "--format") {
        const std::string text = value;
        if (name == "--target" && (text == "dialog" || text == "watch")) {
            options.target = text == "watch" ? SoakTarget::Watch : SoakTarget::Dialog;
        } else if (name == "--format" && (text == "json" || text == "csv")) {
            options.format = text == "csv" ? WatchFormat::Csv : WatchFormat::Json;
        } else {
            return false;
        }
        return true;
    }
    const auto number = Number(value);
    if (!number) {
        return false;
    }
    constexpr unsigned long long kMaxInt = 1u << 30;
    if (name == "--seed") {
        options.seed = *number;
    } else if (name == "--seconds" && *number < kMaxInt) {
        options.seconds = static_cast<int>(*number);
    } else if (name == "--period-ms" && *number < kMaxInt) {
        options.periodMs = static_cast<uint32_t>(*number);
    } else if (name == "--warmup-s" && *number < kMaxInt) {
        options.warmupSeconds = static_cast<int>(*number);
        warmupGiven = true;
    } else if (name == "--interval-ms" && *number < kMaxInt) {
        options.intervalMs = static_cast<uint32_t>(*number);
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::optional<SoakOptions> ParseSoakOptions(int argc, char **argv) {
    SoakOptions options;
    bool warmupGiven = false;
    if (argc % 2 != 1) {
        return std::nullopt;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!Apply(options, argv[i], argv[i + 1], warmupGiven)) {
            return std::nullopt;
        }
    }
    if (!warmupGiven) {
        options.warmupSeconds = std::max(10, std::min(60, options.seconds / 4));
    }
    if (options.seconds <= 0 || options.periodMs == 0 || options.warmupSeconds >= options.seconds) {
        return std::nullopt;
    }
    return options;
}

}  // namespace halvik::soak
