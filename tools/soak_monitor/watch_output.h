// gsensor watch's output as a soak reads it: a sample per line on stdout, in
// JSON or CSV, and the summary it prints on stderr at the end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace halvik::soak {

enum class WatchFormat { Json, Csv };

inline constexpr const char *kWatchCsvHeader = "t_ms,x,y,z";

struct WatchLine {
    int64_t tMs = 0;
    std::array<std::optional<int>, 3> axes;  // X, Y, Z; empty where the read failed
};

// Nothing unless the line is exactly one sample in that format, each axis a
// 16-bit count or failed.
std::optional<WatchLine> ParseWatchLine(WatchFormat format, const std::string &line);

struct WatchSummary {
    uint64_t samples = 0;
    uint64_t failedReads = 0;
    std::optional<double> samplesPerSecond;  // nothing: "rate n/a"
};

// The line "gsensor: N samples, M failed reads, R samples/s" (or "rate n/a").
std::optional<WatchSummary> ParseWatchSummary(const std::string &line);

}  // namespace halvik::soak
