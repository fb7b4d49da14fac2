// The verdict on what gsensor watch wrote during a soak, beside the rules it
// shares with the dialog's soak: every line a sample of all three axes or none
// (watch reads them in one transaction), its time stamps going
// forward in step with the clock, and a summary and exit code that agree with
// what was seen. It also turns the samples into the fields those rules judge.
#pragma once

#include "soak_rules.h"
#include "watch_output.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvik::soak {

struct ArrivedLine {
    int64_t atNs = 0;  // when the line was read from the pipe
    std::string text;
};

struct WatchRun {
    WatchFormat format = WatchFormat::Json;
    int64_t startedNs = 0;  // when the program was started
    std::vector<ArrivedLine> out;
    std::vector<std::string> err;
    std::optional<uint32_t> exitCode;  // nothing: it did not end
};

struct WatchReading {
    std::vector<std::string> failures;
    // Each axis of each sample, written between the line before it and its own.
    std::vector<FieldSeen> fields;
    uint64_t samples = 0;
    uint64_t failedReads = 0;
    std::optional<WatchSummary> summary;
    int64_t paceSpreadMs = 0;  // how far the lines' lateness behind their time stamps varied
};

// A sample's reads may take this long together: three axes, each a slow call,
// and one call waits twice when a stuck busy gives way to a missing done flag.
// Its line comes this much later again on a loaded machine.
inline constexpr int64_t kMaxSampleNs = 4 * kSlowCallNs;
inline constexpr int64_t kPaceSlackNs = 1000 * 1000000LL;

WatchReading ReadWatchRun(const WatchRun &run);

}  // namespace halvik::soak
