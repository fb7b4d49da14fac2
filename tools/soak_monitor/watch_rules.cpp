/*
 * Checks a watch run line by line and gathers what it showed. ReadWatchRun goes through stdout in
 * order of arrival, counts samples and failed reads, and turns each sample into three fields
 * bounded by arrival times. CheckEnd then holds stderr and the exit code against those counts, so
 * it has to come last. A broken rule is added to the reading as text and the check goes on, so one
 * run can report several.
 */
#include "watch_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace halvik::soak {

namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr const char *kProgramPrefix = "gsensor: ";
// The summary prints its rate to two decimals.
constexpr double kRateRounding = 0.005;

std::string Quoted(const ArrivedLine &line, size_t number) {
    return "stdout line " + std::to_string(number + 1) + " \"" + line.text + "\"";
}

std::string RateText(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", rate);
    return text;
}

// The summary's rate is taken from unrounded times, the lines carry whole milliseconds.
bool RateAgrees(const WatchSummary &summary, uint64_t samples, int64_t spanMs) {
    // A single sample has no interval to take a rate from, so the summary must say n/a.
    if (samples < 2) {
        return !summary.samplesPerSecond;
    }
    if (spanMs <= 1) {
        return true;  // under a millisecond apart or not: whole milliseconds cannot tell
    }
    if (!summary.samplesPerSecond) {
        return false;
    }
    // Rounding can shift the span by up to a millisecond either way. 11 samples over 1000 ms make
    // 10 intervals, so the rate must lie between 10000 / 1001 - 0.005 and 10000 / 999 + 0.005,
    // about 9.985 to 10.015.
    const double intervals = static_cast<double>(samples - 1) * 1000.0;
    const double low = intervals / static_cast<double>(spanMs + 1) - kRateRounding;
    const double high = intervals / static_cast<double>(spanMs - 1) + kRateRounding;
    return *summary.samplesPerSecond >= low && *summary.samplesPerSecond <= high;
}

void CheckEnd(const WatchRun &run, WatchReading &reading, int64_t spanMs) {
    for (const std::string &line : run.err) {
        if (line.rfind(kProgramPrefix, 0) != 0) {
            continue;  // Wine's own diagnostics share the stream
        }
        if (const auto summary = ParseWatchSummary(line)) {
            reading.summary = summary;
        } else {
            reading.failures.push_back("unexpected message on stderr: \"" + line + "\"");
        }
    }
    // A program that did not end by itself owes neither an exit code nor a summary, so the
    // remaining checks are skipped.
    if (!run.exitCode) {
        return;
    }
    // One failed read anywhere in the run is enough to make 1 the expected code.
    const uint32_t expected = reading.failedReads != 0 ? 1 : 0;
    if (*run.exitCode != expected) {
        reading.failures.push_back("exit code " + std::to_string(*run.exitCode) + " after " +
                                   std::to_string(reading.failedReads) + " failed reads, " + std::to_string(expected) +
                                   " expected");
    }
    if (!reading.summary) {
        reading.failures.push_back("no summary on stderr");
        return;
    }
    const WatchSummary &summary = *reading.summary;
    if (summary.samples != reading.samples || summary.failedReads != reading.failedReads) {
        reading.failures.push_back("the summary counts " + std::to_string(summary.samples) + " samples and " +
                                   std::to_string(summary.failedReads) + " failed reads, stdout showed " +
                                   std::to_string(reading.samples) + " and " + std::to_string(reading.failedReads));
    }
    if (!RateAgrees(summary, reading.samples, spanMs)) {
        reading.failures.push_back(
            "the summary's rate " + (summary.samplesPerSecond ? RateText(*summary.samplesPerSecond) : "n/a") +
            " does not match " + std::to_string(reading.samples) + " samples over " + std::to_string(spanMs) + " ms");
    }
}

}  // namespace

WatchReading ReadWatchRun(const WatchRun &run) {
    WatchReading reading;
    size_t first = 0;
    if (run.format == WatchFormat::Csv) {
        // Without the header, `first` stays 0 and the opening line is still read as a sample, so
        // its data is not lost.
        if (run.out.empty() || run.out[0].text != kWatchCsvHeader) {
            reading.failures.push_back(std::string("no CSV header \"") + kWatchCsvHeader + "\" first");
        } else {
            first = 1;
        }
    }
    int64_t previousAtNs = run.startedNs;
    std::optional<int64_t> firstTMs;
    std::optional<int64_t> lastTMs;
    std::optional<int64_t> leastLagNs;
    int64_t mostLagNs = 0;
    for (size_t i = first; i < run.out.size(); ++i) {
        const ArrivedLine &line = run.out[i];
        const std::optional<WatchLine> sample = ParseWatchLine(run.format, line.text);
        if (!sample) {
            // A refused line leaves previousAtNs alone, so the fields of the next sample reach
            // back across it.
            reading.failures.push_back(Quoted(line, i) + " is not a sample");
            continue;
        }
        if (lastTMs && sample->tMs <= *lastTMs) {
            reading.failures.push_back(Quoted(line, i) + " is stamped no later than the one before");
        }
        firstTMs = firstTMs.value_or(sample->tMs);
        // Follows a stamp that went backwards too, so the next line is compared with its neighbour
        // and not with the highest stamp so far.
        lastTMs = sample->tMs;
        ++reading.samples;
        // One read gives all three axes or none of them.
        const int failedAxes = !sample->axes[0] + !sample->axes[1] + !sample->axes[2];
        if (failedAxes != 0 && failedAxes != kAxisCount) {
            reading.failures.push_back(Quoted(line, i) + " has some axes but not all, which one read cannot give");
        }
        reading.failedReads += failedAxes != 0;
        for (int axis = 0; axis < kAxisCount; ++axis) {
            const std::optional<int> &value = sample->axes[static_cast<size_t>(axis)];
            reading.fields.push_back({axis, previousAtNs, line.atNs, value ? std::to_string(*value) : "?"});
        }
        previousAtNs = line.atNs;
        // Constant but for how long the sample's reads took and how late its line came.
        const int64_t lagNs = line.atNs - sample->tMs * kNsPerMs;
        // The stamps and the arrival times may count from different origins, but that offset is in
        // every lag and drops out of the spread: stamps of 1000 and 2000 ms arriving at 5000 and
        // 6300 ms lag by 4000 and 4300 ms, a spread of 300 ms.
        leastLagNs = std::min(leastLagNs.value_or(lagNs), lagNs);
        mostLagNs = std::max(mostLagNs, lagNs);
    }
    if (leastLagNs) {
        const int64_t spreadNs = mostLagNs - *leastLagNs;
        reading.paceSpreadMs = spreadNs / kNsPerMs;
        // The limit is 5 s: four slow calls of 1 s each and 1 s of slack.
        if (spreadNs > kMaxSampleNs + kPaceSlackNs) {
            reading.failures.push_back("the time stamps fell out of step with the clock by " +
                                       std::to_string(reading.paceSpreadMs) + " ms");
        }
    }
    // Both stamps are set by the same sample, so testing the first covers the last; without a
    // sample the span is 0.
    CheckEnd(run, reading, firstTMs ? *lastTMs - *firstTMs : 0);
    return reading;
}

}  // namespace halvik::soak
