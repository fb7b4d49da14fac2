/*
 * Collects counters at a steady pace while a soak runs and prints the figures when it is over.
 * CounterLog appends to a vector owned by the caller, the same one the rules judge later and
 * PrintVerdict takes its last line from. Its time marks start at the origin, so the first Poll at
 * or after that moment both samples and prints.
 */
#include "soak_report.h"

#include <cstdio>

namespace halvik::soak {

namespace {

constexpr int64_t kSampleIntervalNs = 1000 * 1000000LL;
constexpr int64_t kReportIntervalNs = 60 * 1000000000LL;

void PrintCounters(const char *label, double atSeconds, const ProcessCounters &counters) {
    std::printf("%-9s %7.1f s  private %8.1f KiB  handles %4u  GDI %4u  USER %4u\n", label, atSeconds,
                static_cast<double>(counters.privateBytes) / 1024.0, counters.handles, counters.gdiObjects,
                counters.userObjects);
}

// The unit divides the raw figures: 1024 turns bytes into KiB, 1 leaves counts as they are.
void PrintGrowth(const char *name, const Growth &growth, double unit) {
    std::printf("  %-13s after warm-up %10.1f  at the end %10.1f  peak %10.1f\n", name,
                static_cast<double>(growth.baseline) / unit, static_cast<double>(growth.final) / unit,
                static_cast<double>(growth.peak) / unit);
}

}  // namespace

double Seconds(int64_t ns) {
    return static_cast<double>(ns) / 1e9;
}

void CounterLog::Poll(int64_t nowNs) {
    if (nowNs < nextSampleNs_) {
        return;
    }
    if (const auto counters = SampleCounters(process_, processId_)) {
        into_.push_back({nowNs, *counters});
        if (nowNs >= nextReportNs_) {
            PrintCounters("sample", Seconds(nowNs - originNs_), *counters);
            std::fflush(stdout);
            // Moves on only after a successful sample, so a report that falls on a failed one is
            // printed with the next that succeeds.
            nextReportNs_ += kReportIntervalNs;
        }
    }
    // Counted from the due time, not from now, so late polls do not add up: a sample due at 5.0 s
    // and taken at 5.07 s leaves the next due at 6.0 s. After a long stall each call takes one
    // sample until the marks catch up.
    nextSampleNs_ += kSampleIntervalNs;
}

void PrintVerdict(const SoakRun &run, const SoakVerdict &verdict) {
    // An empty vector has no front or back to read. The time printed here runs from the first
    // sample, not from the origin the "sample" lines use.
    if (!run.samples.empty()) {
        PrintCounters("last", Seconds(run.samples.back().atNs - run.samples.front().atNs), run.samples.back().counters);
    }
    std::printf("counters (%zu samples; baseline and end are the medians of memory and the floors of objects):\n",
                run.samples.size());
    PrintGrowth("private KiB", verdict.privateBytes, 1024.0);
    PrintGrowth("handles", verdict.handles, 1.0);
    PrintGrowth("GDI objects", verdict.gdiObjects, 1.0);
    PrintGrowth("USER objects", verdict.userObjects, 1.0);
    std::printf("private memory after warm-up grew %.1f KiB a minute (a leak above %.0f)\n",
                verdict.privateBytesPerMinute / 1024.0, kMaxLeakBytesPerMinute / 1024.0);
    std::printf("fields: %d numbers and %d \"?\" seen; %d axis periods had to show a number; longest stretch "
                "without a tick on an axis no fault explains: %lld ms\n",
                verdict.numbersSeen, verdict.questionMarksSeen, verdict.numbersRequired,
                static_cast<long long>(verdict.longestQuietMs));
    std::printf("periods judged:");
    for (int state = 0; state < sim::CHAOS_STATE_COUNT; ++state) {
        std::printf(" %s %d", sim::chaos_state_name(static_cast<sim::ChaosState>(state)),
                    verdict.periodsByState[state]);
    }
    std::printf("\n");
    for (const std::string &failure : verdict.failures) {
        std::printf("FAIL: %s\n", failure.c_str());
    }
    std::fflush(stdout);
}

}  // namespace halvik::soak
