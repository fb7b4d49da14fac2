/*
 * Holds what was seen in a soak against the fault schedule and returns each breach as a line of
 * text; an empty list means the run held. Judge drops fields that may predate checkFromNs, checks
 * each remaining text against the periods it could come from, then looks at ticks and numbers axis
 * by axis, at the states covered, and last at the counters after warm-up. A write time is known
 * only as a span, so one period in it that allows the text is enough.
 */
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
// Samples taken at each end for the first and last level. Judge demands twice as many, so that the
// two groups share none.
constexpr size_t kLevelSamples = 5;
constexpr const char *kFailedText = "?";

// Bounds the work of SlopePerMinute, which compares every pair: 400 samples make 79,800 slopes.
constexpr size_t kMaxSlopeSamples = 400;

bool IsRefused(const sim::ChaosPeriod &period, int axis) {
    // Registers go two to an axis, so Z is matched at REG_DATAX0 + 4.
    return period.state == sim::ChaosState::AxisRefused && period.refused_register == sim::REG_DATAX0 + 2 * axis;
}

// Whether the axis may show "?" in the period.
bool MayFail(const sim::ChaosPeriod &period, int axis, bool refusedAxisFailsSample) {
    switch (period.state) {
    case sim::ChaosState::Healthy:
        return false;
    case sim::ChaosState::AxisRefused:
        // With the flag set, one refused axis spoils the sample for all three, so the others may
        // show "?" as well.
        return refusedAxisFailsSample || IsRefused(period, axis);
    default:
        return true;
    }
}

// Whether the axis may show a number in the period.
bool MayShowNumber(const sim::ChaosPeriod &period, int axis) {
    // Not the opposite of MayFail: when a refused axis fails the sample, the other two are allowed
    // both a number and "?" in that period.
    return period.state == sim::ChaosState::Healthy ||
           (period.state == sim::ChaosState::AxisRefused && !IsRefused(period, axis));
}

bool IsSlow(sim::ChaosState state) {
    return state == sim::ChaosState::NoDone || state == sim::ChaosState::StuckBusy;
}

// Whether some period overlapping [fromNs, toNs] satisfies `allows`.
template <typename Allows>
bool SomePeriodWhere(const sim::ChaosSchedule &schedule, int64_t fromNs, int64_t toNs, Allows allows) {
    // Both ends are included, so a span inside a single period still tests that period.
    for (int64_t index = schedule.period_index(fromNs); index <= schedule.period_index(toNs); ++index) {
        if (allows(schedule.period(index))) {
            return true;
        }
    }
    return false;
}

const char *const kAxisNames[] = {"X", "Y", "Z"};

// Takes nanoseconds and writes seconds: 2500000000 becomes "2.5 s".
std::string Ms(int64_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ns) / 1e9);
    return text;
}

std::string Describe(const FieldSeen &seen, int64_t originNs) {
    return std::string(kAxisNames[seen.axis]) + " showed \"" + seen.text + "\" written between " +
           Ms(seen.sinceNs - originNs) + " and " + Ms(seen.atNs - originNs);
}

// Time of [fromNs, toNs] that no slow fault (or a call it left running) covers.
int64_t UnexplainedNs(const sim::ChaosSchedule &schedule, int64_t fromNs, int64_t toNs) {
    int64_t explained = 0;
    // Begins earlier than the span, because a call begun in a slow period may still be running
    // when the span starts.
    for (int64_t index = schedule.period_index(fromNs - kSlowCallNs); index <= schedule.period_index(toNs); ++index) {
        if (!IsSlow(schedule.period(index).state)) {
            continue;
        }
        const int64_t start = std::max(fromNs, schedule.period_start_ns(index));
        // Clipped to the span at both ends; a period that does not reach into it gives a negative
        // length, which adds 0.
        const int64_t end = std::min(toNs, schedule.period_start_ns(index + 1) + kSlowCallNs + kWriteSlackNs);
        explained += std::max<int64_t>(0, end - start);
    }
    // A 10 s span whose first 3 s are covered by a slow fault leaves 7 s unexplained.
    return std::max<int64_t>(0, (toNs - fromNs) - explained);
}

// Takes a copy to sort and must not be given an empty one. An even count yields the upper of the
// two middle values.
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
    // Handle counts of 40, 41, 40, 43, 40 give a floor of 40; ending on 41, 42, 41, 41, 43 gives
    // 41, which is growth although the highest value is the same.
    growth.baseline = byMedian ? Median(first) : *std::min_element(first.begin(), first.end());
    growth.final = byMedian ? Median(last) : *std::min_element(last.begin(), last.end());
    for (const CounterSample &sample : samples) {
        // Taken over all samples and only printed; Judge has no rule on it.
        growth.peak = std::max<uint64_t>(growth.peak, sample.counters.*field);
    }
    return growth;
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Ticks of each axis on its own: a field that stops updating while the others
// go on is a hang of its own.
void JudgeTicks(const sim::ChaosSchedule &schedule, const SoakRun &run, const std::vector<const FieldSeen *> &judged,
                SoakVerdict &verdict) {
    for (int axis = 0; axis < kAxisCount; ++axis) {
        std::vector<int64_t> ticks;
        for (const FieldSeen *seen : judged) {
            if (seen->axis == axis) {
                ticks.push_back(seen->atNs);
            }
        }
        std::sort(ticks.begin(), ticks.end());
        // The end of the run closes the list, so silence up to it is measured too. An axis without
        // a single tick becomes one gap from checkFromNs to endNs.
        ticks.push_back(run.endNs);
        int64_t previous = run.checkFromNs;
        for (const int64_t until : ticks) {
            const int64_t quiet = UnexplainedNs(schedule, previous, until);
            verdict.longestQuietMs = std::max(verdict.longestQuietMs, quiet / kNsPerMs);
            // Only the unexplained part is held against the limit, so a long gap under a slow
            // fault passes.
            if (quiet > run.maxQuietNs) {
                verdict.failures.push_back(std::string(kAxisNames[axis]) + ": no tick between " +
                                           Ms(previous - run.checkFromNs) + " and " + Ms(until - run.checkFromNs) +
                                           " beyond what slow faults explain (" + Ms(quiet) + ")");
            }
            previous = until;
        }
    }
}

// In each whole period where the bus was healthy for an axis, and no call left
// over from a slow period could still hold it up, the axis shows a number.
void JudgeNumbersShown(const sim::ChaosSchedule &schedule, const SoakRun &run,
                       const std::vector<const FieldSeen *> &judged, SoakVerdict &verdict) {
    // The period that holds endNs is left out as cut short. The loop starts at the first period
    // beginning at or after checkFromNs; stepping back 1 ns before adding one keeps a period that
    // begins exactly there.
    const int64_t last = schedule.period_index(run.endNs) - 1;
    for (int64_t index = schedule.period_index(run.checkFromNs - 1) + 1; index <= last; ++index) {
        const sim::ChaosPeriod period = schedule.period(index);
        const int64_t start = schedule.period_start_ns(index);
        const int64_t end = schedule.period_start_ns(index + 1);
        const bool heldUp = SomePeriodWhere(schedule, start - run.longestCallNs, start - 1,
                                            [](const sim::ChaosPeriod &before) { return IsSlow(before.state); });
        if (heldUp) {
            continue;
        }
        for (int axis = 0; axis < kAxisCount; ++axis) {
            // When a refused axis fails the whole sample, a number can be demanded only in healthy
            // periods.
            if (!MayShowNumber(period, axis) || (run.refusedAxisFailsSample && period.state != sim::ChaosState::Healthy)) {
                continue;
            }
            ++verdict.numbersRequired;
            const bool shown = std::any_of(judged.begin(), judged.end(), [&](const FieldSeen *seen) {
                // The slack after the end admits a number read late in the period and seen just
                // after it.
                return seen->axis == axis && seen->atNs > start && seen->atNs <= end + kWriteSlackNs &&
                       IsSampleText(seen->text);
            });
            if (!shown) {
                verdict.failures.push_back(std::string(kAxisNames[axis]) + " showed no number from " +
                                           Ms(start - run.checkFromNs) + " to " + Ms(end - run.checkFromNs) +
                                           ", where the bus was " + sim::chaos_state_name(period.state));
            }
        }
    }
}

}  // namespace

// Takes the median of the slopes between all pairs of samples, so a few spikes barely move it,
// unlike a line drawn from first to last. Fewer than two samples give 0.
double SlopePerMinute(const std::vector<CounterSample> &samples, uint64_t ProcessCounters::*field) {
    std::vector<const CounterSample *> chosen;
    // Thins long runs evenly: 1000 samples give a step of 3 and 334 chosen.
    const size_t step = samples.size() / kMaxSlopeSamples + 1;
    for (size_t i = 0; i < samples.size(); i += step) {
        chosen.push_back(&samples[i]);
    }
    std::vector<double> slopes;
    for (size_t i = 0; i < chosen.size(); ++i) {
        for (size_t j = i + 1; j < chosen.size(); ++j) {
            const int64_t ns = chosen[j]->atNs - chosen[i]->atNs;
            // Pairs with equal times have no slope and would divide by zero.
            if (ns <= 0) {
                continue;
            }
            // Converted before subtracting, since unsigned counters would wrap around when memory
            // shrinks.
            const double change = static_cast<double>(chosen[j]->counters.*field) -
                                  static_cast<double>(chosen[i]->counters.*field);
            // Scales to a minute: 2048 bytes in 30 s make 4096.
            slopes.push_back(change * 60e9 / static_cast<double>(ns));
        }
    }
    return slopes.empty() ? 0.0 : MedianOf(std::move(slopes));
}

// Accepts exactly the plain decimal form of a signed 16-bit value: "0", "-7" and "32767" pass,
// while "", "-", "007", "+5", "-0" and "40000" do not. The limit of five digits also keeps strtol
// within range.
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
        // The test is on the earliest possible write time, so a text that may date from before the
        // start is left out even when it was seen after it.
        if (seen.sinceNs < run.checkFromNs) {
            continue;
        }
        // Points into run.fields, which must stay unchanged while the rules run.
        judged.push_back(&seen);
        const int axis = seen.axis;
        if (IsSampleText(seen.text)) {
            ++verdict.numbersSeen;
            // Looks back by the slack, because a number read at the end of a good period may be
            // written after the next fault has begun.
            if (!SomePeriodWhere(schedule, seen.sinceNs - kWriteSlackNs, seen.atNs,
                                 [axis](const sim::ChaosPeriod &period) { return MayShowNumber(period, axis); })) {
                verdict.failures.push_back(Describe(seen, origin) + ", where every period had it fail");
            }
        } else if (seen.text == kFailedText) {
            ++verdict.questionMarksSeen;
            // Looks back further than for a number: a "?" can come from a slow call that began
            // well before the text appeared.
            if (!SomePeriodWhere(schedule, seen.sinceNs - kSlowCallNs - kWriteSlackNs, seen.atNs,
                                 [axis, &run](const sim::ChaosPeriod &period) {
                                     return MayFail(period, axis, run.refusedAxisFailsSample);
                                 })) {
                verdict.failures.push_back(Describe(seen, origin) + ", where the bus was healthy for it");
            }
        } else {
            verdict.failures.push_back(Describe(seen, origin) + ", neither a sample nor \"?\"");
        }
    }

    JudgeTicks(schedule, run, judged, verdict);
    JudgeNumbersShown(schedule, run, judged, verdict);

    // Counts the period holding checkFromNs but not the one holding endNs.
    for (int64_t index = schedule.period_index(run.checkFromNs); index < schedule.period_index(run.endNs); ++index) {
        ++verdict.periodsByState[static_cast<int>(schedule.period(index).state)];
    }
    // With requireEveryState set, a run that never met one of the states fails instead of passing
    // untested.
    for (int state = 0; state < sim::CHAOS_STATE_COUNT && run.requireEveryState; ++state) {
        if (verdict.periodsByState[state] == 0) {
            verdict.failures.push_back(std::string("no ") + sim::chaos_state_name(static_cast<sim::ChaosState>(state)) +
                                       " period was judged: the run is too short for the schedule");
        }
    }

    std::vector<CounterSample> warm;
    for (const CounterSample &sample : run.samples) {
        if (sample.atNs >= run.warmedUpNs) {
            warm.push_back(sample);
        }
    }
    // Stops before any counter is measured, but keeps the failures found so far. At one sample a
    // second, this asks for about 10 s after warm-up.
    if (warm.size() < 2 * kLevelSamples) {
        verdict.failures.push_back("too few counter samples after warm-up: " + std::to_string(warm.size()));
        return verdict;
    }
    verdict.privateBytes = Measure(warm, &ProcessCounters::privateBytes, true);
    verdict.handles = Measure(warm, &ProcessCounters::handles, false);
    verdict.gdiObjects = Measure(warm, &ProcessCounters::gdiObjects, false);
    verdict.userObjects = Measure(warm, &ProcessCounters::userObjects, false);
    verdict.privateBytesPerMinute = SlopePerMinute(warm, &ProcessCounters::privateBytes);
    // Memory that steps up once and then stays flat can raise the overall slope but leaves one
    // half near 0. A leak must therefore exceed the limit overall and half the limit in each half:
    // at 1.5 times the limit overall, halves of 2.0 and 0.2 pass. With an odd count the middle
    // sample goes to the second half.
    const std::vector<CounterSample> firstHalf(warm.begin(), warm.begin() + static_cast<ptrdiff_t>(warm.size() / 2));
    const std::vector<CounterSample> secondHalf(warm.begin() + static_cast<ptrdiff_t>(warm.size() / 2), warm.end());
    const double firstRate = SlopePerMinute(firstHalf, &ProcessCounters::privateBytes);
    const double secondRate = SlopePerMinute(secondHalf, &ProcessCounters::privateBytes);
    if (verdict.privateBytesPerMinute > kMaxLeakBytesPerMinute && firstRate > kMaxLeakBytesPerMinute / 2 &&
        secondRate > kMaxLeakBytesPerMinute / 2) {
        char text[160];
        std::snprintf(text, sizeof text, "private memory grew %.1f KiB a minute (%.1f and %.1f in the two halves)",
                      verdict.privateBytesPerMinute / 1024, firstRate / 1024, secondRate / 1024);
        verdict.failures.push_back(text);
    }
    const struct {
        const char *name;
        const Growth &growth;
    } objects[] = {
        {"handles", verdict.handles}, {"GDI objects", verdict.gdiObjects}, {"USER objects", verdict.userObjects}};
    for (const auto &object : objects) {
        // No tolerance, as the floors already ignore brief objects: 40 to 41 fails, 41 to 40
        // passes.
        if (object.growth.final > object.growth.baseline) {
            verdict.failures.push_back(std::string(object.name) + " grew from " +
                                       std::to_string(object.growth.baseline) + " to " +
                                       std::to_string(object.growth.final));
        }
    }
    return verdict;
}

}  // namespace halvik::soak
