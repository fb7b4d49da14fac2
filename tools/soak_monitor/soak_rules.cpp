#include "soak_rules.h"

#include "sim_constants.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace halvik::soak {

namespace {

constexpr int64_t kNsPerMs = 1000000;
// A tick's call ends a little before its text is written; scheduling adds more.
constexpr int64_t kWriteSlackNs = 300 * kNsPerMs;
constexpr size_t kLevelSamples = 5;
constexpr const char *kFailedText = "?";

bool AxisFails(const sim::ChaosPeriod &period, int axis, bool axesReadTogether) {
    switch (period.state) {
    case sim::ChaosState::Healthy:
        return false;
    case sim::ChaosState::AxisRefused:
        return axesReadTogether || period.refused_register == sim::REG_DATAX0 + 2 * axis;
    default:
        return true;
    }
}

bool IsSlow(sim::ChaosState state) {
    return state == sim::ChaosState::NoDone || state == sim::ChaosState::StuckBusy;
}

// Whether some period overlapping [fromNs, toNs] has the axis fail (or not).
bool SomePeriodWhere(const sim::ChaosSchedule &schedule, int64_t fromNs, int64_t toNs, int axis, bool together,
                     bool fails) {
    for (int64_t index = schedule.period_index(fromNs); index <= schedule.period_index(toNs); ++index) {
        if (AxisFails(schedule.period(index), axis, together) == fails) {
            return true;
        }
    }
    return false;
}

std::string Ms(int64_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ns) / 1e9);
    return text;
}

std::string Describe(const FieldSeen &seen, int64_t originNs) {
    static const char *const kAxisNames[] = {"X", "Y", "Z"};
    return std::string(kAxisNames[seen.axis]) + " showed \"" + seen.text + "\" written between " +
           Ms(seen.sinceNs - originNs) + " and " + Ms(seen.atNs - originNs);
}

// Time of [fromNs, toNs] that no slow fault (or a call it left running) covers.
int64_t UnexplainedNs(const sim::ChaosSchedule &schedule, int64_t fromNs, int64_t toNs) {
    int64_t explained = 0;
    for (int64_t index = schedule.period_index(fromNs - kSlowCallNs); index <= schedule.period_index(toNs); ++index) {
        if (!IsSlow(schedule.period(index).state)) {
            continue;
        }
        const int64_t start = std::max(fromNs, schedule.period_start_ns(index));
        const int64_t end = std::min(toNs, schedule.period_start_ns(index + 1) + kSlowCallNs + kWriteSlackNs);
        explained += std::max<int64_t>(0, end - start);
    }
    return std::max<int64_t>(0, (toNs - fromNs) - explained);
}

uint64_t Median(std::vector<uint64_t> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Memory by its median, objects by their floor: a handle or a DC open for a
// moment during a tick is no growth, a raised floor is.
template <typename Counter>
Growth Measure(const std::vector<CounterSample> &samples, Counter ProcessCounters::*field, bool byMedian) {
    Growth growth;
    if (samples.empty()) {
        return growth;
    }
    const size_t n = std::min(kLevelSamples, samples.size());
    std::vector<uint64_t> first;
    std::vector<uint64_t> last;
    for (size_t i = 0; i < n; ++i) {
        first.push_back(samples[i].counters.*field);
        last.push_back(samples[samples.size() - n + i].counters.*field);
    }
    growth.baseline = byMedian ? Median(first) : *std::min_element(first.begin(), first.end());
    growth.final = byMedian ? Median(last) : *std::min_element(last.begin(), last.end());
    for (const CounterSample &sample : samples) {
        growth.peak = std::max<uint64_t>(growth.peak, sample.counters.*field);
    }
    return growth;
}

}  // namespace

bool IsSampleText(const std::string &text) {
    const size_t digits = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (text.size() == digits || text.size() > digits + 5 ||
        text.find_first_not_of("0123456789", digits) != std::string::npos ||
        (text.size() > digits + 1 && text[digits] == '0') || text == "-0") {
        return false;
    }
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value >= -32768 && value <= 32767;
}

SoakVerdict Judge(const sim::ChaosSchedule &schedule, const SoakRun &run) {
    SoakVerdict verdict;
    const int64_t origin = run.checkFromNs;

    std::vector<const FieldSeen *> judged;
    for (const FieldSeen &seen : run.fields) {
        if (seen.sinceNs < run.checkFromNs) {
            continue;
        }
        judged.push_back(&seen);
        if (IsSampleText(seen.text)) {
            ++verdict.numbersSeen;
            if (!SomePeriodWhere(schedule, seen.sinceNs - kWriteSlackNs, seen.atNs, seen.axis, run.axesReadTogether,
                                 false)) {
                verdict.failures.push_back(Describe(seen, origin) + ", where every period had it fail");
            }
        } else if (seen.text == kFailedText) {
            ++verdict.questionMarksSeen;
            if (!SomePeriodWhere(schedule, seen.sinceNs - kSlowCallNs - kWriteSlackNs, seen.atNs, seen.axis,
                                 run.axesReadTogether, true)) {
                verdict.failures.push_back(Describe(seen, origin) + ", where the bus was healthy for it");
            }
        } else {
            verdict.failures.push_back(Describe(seen, origin) + ", neither a sample nor \"?\"");
        }
    }

    // Ticks: from one text seen to the next, over the whole judged stretch.
    std::sort(judged.begin(), judged.end(), [](const FieldSeen *a, const FieldSeen *b) { return a->atNs < b->atNs; });
    int64_t previous = run.checkFromNs;
    auto checkQuiet = [&](int64_t until) {
        const int64_t quiet = UnexplainedNs(schedule, previous, until);
        verdict.longestQuietMs = std::max(verdict.longestQuietMs, quiet / kNsPerMs);
        if (quiet > run.maxQuietNs) {
            verdict.failures.push_back("no tick between " + Ms(previous - origin) + " and " + Ms(until - origin) +
                                       " beyond what slow faults explain (" + Ms(quiet) + ")");
        }
        previous = until;
    };
    for (const FieldSeen *seen : judged) {
        checkQuiet(seen->atNs);
    }
    checkQuiet(run.endNs);

    for (int64_t index = schedule.period_index(run.checkFromNs); index < schedule.period_index(run.endNs); ++index) {
        ++verdict.periodsByState[static_cast<int>(schedule.period(index).state)];
    }

    std::vector<CounterSample> warm;
    for (const CounterSample &sample : run.samples) {
        if (sample.atNs >= run.warmedUpNs) {
            warm.push_back(sample);
        }
    }
    if (warm.size() < 2 * kLevelSamples) {
        verdict.failures.push_back("too few counter samples after warm-up: " + std::to_string(warm.size()));
        return verdict;
    }
    verdict.privateBytes = Measure(warm, &ProcessCounters::privateBytes, true);
    verdict.handles = Measure(warm, &ProcessCounters::handles, false);
    verdict.gdiObjects = Measure(warm, &ProcessCounters::gdiObjects, false);
    verdict.userObjects = Measure(warm, &ProcessCounters::userObjects, false);
    if (static_cast<double>(verdict.privateBytes.final) >
        static_cast<double>(verdict.privateBytes.baseline) * (1.0 + kMaxMemoryGrowth)) {
        verdict.failures.push_back("private memory grew from " + std::to_string(verdict.privateBytes.baseline) +
                                   " to " + std::to_string(verdict.privateBytes.final) + " bytes");
    }
    const struct {
        const char *name;
        const Growth &growth;
    } objects[] = {
        {"handles", verdict.handles}, {"GDI objects", verdict.gdiObjects}, {"USER objects", verdict.userObjects}};
    for (const auto &object : objects) {
        if (object.growth.final > object.growth.baseline) {
            verdict.failures.push_back(std::string(object.name) + " grew from " +
                                       std::to_string(object.growth.baseline) + " to " +
                                       std::to_string(object.growth.final));
        }
    }
    return verdict;
}

}  // namespace halvik::soak
