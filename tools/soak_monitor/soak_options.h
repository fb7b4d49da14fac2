// What a soak run is asked to do, from its command line:
//   halvik_soak_monitor --seconds N [--target dialog|watch|capture] [--seed S]
//       [--period-ms P] [--warmup-s W] [--interval-ms I] [--format json|csv]
// The last two choose how the command-line program's watch samples and writes;
// capture's soak ignores them.
#pragma once

#include "chaos_schedule.h"
#include "watch_output.h"

#include <cstdint>
#include <optional>

namespace halvik::soak {

enum class SoakTarget { Dialog, Watch, Capture };

struct SoakOptions {
    SoakTarget target = SoakTarget::Dialog;
    int seconds = 0;
    uint64_t seed = 20261215;
    uint32_t periodMs = sim::ChaosSchedule::DEFAULT_PERIOD_MS;
    int warmupSeconds = 0;  // by default a quarter of the run, 10 to 60 s
    uint32_t intervalMs = 300;
    WatchFormat format = WatchFormat::Json;
};

inline constexpr const char *kSoakUsage =
    "usage: halvik_soak_monitor --seconds N [--target dialog|watch|capture] [--seed S] [--period-ms P] [--warmup-s W]"
    " [--interval-ms I] [--format json|csv]";

// Nothing when an option is unknown, lacks its value or is out of range.
std::optional<SoakOptions> ParseSoakOptions(int argc, char **argv);

}  // namespace halvik::soak
