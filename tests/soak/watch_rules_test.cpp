// What the watch soak reads from gsensor watch, on made-up output: which lines
// are samples, a summary and exit code that must agree with them, time stamps
// that must keep step with the clock, and a tighter limit on silence.
#include "sim_constants.h"
#include "watch_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace halvik;
using namespace halvik::soak;

// Every time in these tests is built in nanoseconds as a count of milliseconds times this, so 300
// * kMs is the spacing of two samples.
constexpr int64_t kMs = 1000000;
constexpr int64_t kStartNs = 1000 * kMs;  // when the program was started
// The zero point of the sample clock, 1.5 s after the start. A sample stamped t_ms = 300 that
// comes 5 ms late arrives at 2500 + 305 = 2805 ms.
constexpr int64_t kFirstLineNs = 2500 * kMs;

TEST(WatchLines, OnlyAWholeSampleOfSixteenBitCountsIsASample) {
    struct Case {
        WatchFormat format;
        const char *line;
        bool sample;
    };
    // The rows come in pairs around each limit. 32767 and -32768 pass while 32768 and -32769 do
    // not, and a failed axis is null in JSON but an empty field in CSV. JSON may have spaces after
    // its colons and commas, CSV may not. The CSV header is no sample either, so a reader has to
    // expect it separately.
    const Case cases[] = {
        {WatchFormat::Json, R"({"t_ms":300,"x":-32768,"y":0,"z":32767})", true},
        {WatchFormat::Json, R"({"t_ms": 300, "x": null, "y": null, "z": null})", true},
        {WatchFormat::Json, R"({"t_ms":300,"x":32768,"y":0,"z":0})", false},
        {WatchFormat::Json, R"({"t_ms":300,"x":0.5,"y":0,"z":0})", false},
        {WatchFormat::Json, R"({"t_ms":300,"x":"1","y":0,"z":0})", false},
        {WatchFormat::Json, R"({"t_ms":300,"x":1,"y":0})", false},
        {WatchFormat::Json, R"({"t_ms":300,"x":1,"y":0,"z":0,"w":0})", false},
        {WatchFormat::Json, R"({"t_ms":-1,"x":1,"y":0,"z":0})", false},
        {WatchFormat::Json, R"({"t_ms":300,"x":1,"y":0,"z":0} x)", false},
        {WatchFormat::Json, "300,1,2,3", false},
        {WatchFormat::Csv, "300,-32768,0,32767", true},
        {WatchFormat::Csv, "300,,,", true},
        {WatchFormat::Csv, "300,1,2", false},
        {WatchFormat::Csv, "300,1,2,3,", false},
        {WatchFormat::Csv, "300, 1,2,3", false},
        {WatchFormat::Csv, "300,+1,2,3", false},
        {WatchFormat::Csv, "300,1.000,2,3", false},
        {WatchFormat::Csv, "300,-32769,2,3", false},
        {WatchFormat::Csv, ",1,2,3", false},
        {WatchFormat::Csv, kWatchCsvHeader, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ParseWatchLine(c.format, c.line).has_value(), c.sample) << c.line;
    }
    // A line with only some axes failed still parses, with the empty field read as an axis without
    // a value. Refusing that mix is left to ReadWatchRun, which the "some axes but not all" case
    // below relies on.
    const auto failed = ParseWatchLine(WatchFormat::Csv, "600,-5,,7");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->tMs, 600);
    EXPECT_EQ(failed->axes[0], -5);
    EXPECT_FALSE(failed->axes[1]);
    EXPECT_EQ(failed->axes[2], 7);
}

TEST(WatchLines, TheSummaryIsReadWithOrWithoutARate) {
    const auto rated = ParseWatchSummary("gsensor: 84 samples, 169 failed reads, 2.77 samples/s");
    ASSERT_TRUE(rated);
    EXPECT_EQ(rated->samples, 84u);
    EXPECT_EQ(rated->failedReads, 169u);
    ASSERT_TRUE(rated->samplesPerSecond);
    EXPECT_DOUBLE_EQ(*rated->samplesPerSecond, 2.77);
    const auto unrated = ParseWatchSummary("gsensor: 1 samples, 0 failed reads, rate n/a");
    ASSERT_TRUE(unrated);
    EXPECT_FALSE(unrated->samplesPerSecond);
    // The whole line must match: text after the rate, a missing "gsensor: " prefix, and another
    // message that does carry the prefix are all refused.
    for (const char *other : {"gsensor: 84 samples, 169 failed reads, 2.77 samples/s extra",
                              "84 samples, 0 failed reads, rate n/a", "gsensor: warning: the device is in standby"}) {
        EXPECT_FALSE(ParseWatchSummary(other)) << other;
    }
}

// A run of samples every 300 ms whose lines come `readMs` after their time
// stamps, with the summary and exit code the program would give.
class WatchRunOf {
public:
    // A CSV run opens with its header, 10 ms before the sample clock's zero point. Its samples
    // therefore start at run.out[1], while those of a JSON run start at run.out[0]; tests that
    // index the lines depend on this.
    explicit WatchRunOf(WatchFormat format = WatchFormat::Json) {
        run.format = format;
        run.startedNs = kStartNs;
        if (format == WatchFormat::Csv) {
            run.out.push_back({kFirstLineNs - 10 * kMs, kWatchCsvHeader});
        }
    }

    // The time stamp follows from the number of samples added so far, so the third call writes
    // t_ms = 600. readMs delays the arrival of this one line and leaves the stamps and arrivals of
    // later lines alone.
    WatchRunOf &Sample(std::optional<int> x, std::optional<int> y, std::optional<int> z, int64_t readMs = 5) {
        const int64_t tMs = 300 * samples_;
        const std::optional<int> axes[] = {x, y, z};
        // The condition adds 0 or 1, so a sample with three failed axes still counts as one failed
        // read.
        failed_ += !x || !y || !z;
        std::string text;
        if (run.format == WatchFormat::Csv) {
            text = std::to_string(tMs);
            for (const auto &axis : axes) {
                text += "," + (axis ? std::to_string(*axis) : std::string());
            }
        } else {
            text = "{\"t_ms\":" + std::to_string(tMs);
            const char *names[] = {"x", "y", "z"};
            for (int i = 0; i < 3; ++i) {
                text += std::string(",\"") + names[i] + "\":" + (axes[i] ? std::to_string(*axes[i]) : "null");
            }
            text += "}";
        }
        run.out.push_back({kFirstLineNs + (tMs + readMs) * kMs, text});
        ++samples_;
        return *this;
    }

    // The program's end as it would report it.
    WatchRunOf &Ended() {
        char summary[96];
        // A rate needs two time stamps to span an interval, so a single sample reports "rate n/a".
        // From two samples on, the fixed 300 ms spacing gives 1000 / 300, printed as 3.33.
        if (samples_ >= 2) {
            std::snprintf(summary, sizeof summary, "gsensor: %d samples, %d failed reads, %.2f samples/s", samples_,
                          failed_, 1000.0 / 300.0);
        } else {
            std::snprintf(summary, sizeof summary, "gsensor: %d samples, %d failed reads, rate n/a", samples_, failed_);
        }
        // The summary freezes the counts as they stand now, so Ended must follow the last Sample.
        // A run that never gets this call has neither a summary nor an exit code and stands for a
        // program still running.
        run.err.push_back(summary);
        run.exitCode = failed_ != 0 ? 1 : 0;
        return *this;
    }

    // Public so that a test can spoil a single line, the summary or the exit code after a
    // consistent run has been built.
    WatchRun run;

private:
    int samples_ = 0;
    int failed_ = 0;
};

// Looks for part anywhere inside each failure, so a test pins the kind of failure without fixing
// its full wording. An empty list gives false.
bool Mentions(const std::vector<std::string> &failures, const std::string &part) {
    for (const std::string &failure : failures) {
        if (failure.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Each sample becomes three fields in the order x, y, z, so axis a of sample i is fields[3 * i +
// a]: fields[4] is y of the failed second sample and reads "?". A field's time window runs from
// the previous sample line to its own line. The first window begins at the program's start, even
// in CSV, where the header came in between.
TEST(WatchRun, ConsistentOutputHoldsAndEachAxisIsAFieldWrittenSinceTheLineBefore) {
    for (WatchFormat format : {WatchFormat::Json, WatchFormat::Csv}) {
        WatchRunOf of(format);
        of.Sample(1, 2, 3).Sample(std::nullopt, std::nullopt, std::nullopt).Sample(7, 8, 9).Ended();
        // A diagnostic line from Wine must not count as a message of the program's, unlike the
        // "gsensor: reading failed" line in the next test.
        of.run.err.insert(of.run.err.begin(), "0024:fixme:console:GetNumberOfConsoleMouseButtons stub");
        const WatchReading reading = ReadWatchRun(of.run);
        EXPECT_TRUE(reading.failures.empty()) << ::testing::PrintToString(reading.failures);
        EXPECT_EQ(reading.samples, 3u);
        EXPECT_EQ(reading.failedReads, 1u);
        ASSERT_EQ(reading.fields.size(), 9u);
        const size_t first = format == WatchFormat::Csv ? 1 : 0;
        EXPECT_EQ(reading.fields[0].sinceNs, kStartNs);
        EXPECT_EQ(reading.fields[0].atNs, of.run.out[first].atNs);
        EXPECT_EQ(reading.fields[3].sinceNs, of.run.out[first].atNs);
        EXPECT_EQ(reading.fields[3].atNs, of.run.out[first + 1].atNs);
        EXPECT_EQ(reading.fields[3].text, "?");
        EXPECT_EQ(reading.fields[4].text, "?");
        EXPECT_EQ(reading.fields[6].text, "7");
        EXPECT_EQ(reading.fields[8].axis, 2);
        EXPECT_EQ(reading.fields[8].text, "9");
    }
}

TEST(WatchRun, AnEndThatDisagreesWithTheLinesIsCaught) {
    struct Case {
        const char *what;
        void (*spoil)(WatchRun &);
        const char *mentions;
    };
    // Each row breaks one thing in a run whose true end is "3 samples, 1 failed reads, 3.33
    // samples/s" with exit code 1. The rate 3.40 fails because stamps 300 ms apart give 3.33.
    const Case cases[] = {
        {"one sample more counted",
         [](WatchRun &r) { r.err.back() = "gsensor: 4 samples, 1 failed reads, 3.33 samples/s"; }, "summary counts"},
        {"a failed read missed",
         [](WatchRun &r) { r.err.back() = "gsensor: 3 samples, 0 failed reads, 3.33 samples/s"; }, "summary counts"},
        {"a rate the times do not give",
         [](WatchRun &r) { r.err.back() = "gsensor: 3 samples, 1 failed reads, 3.40 samples/s"; }, "rate"},
        {"no rate for three samples",
         [](WatchRun &r) { r.err.back() = "gsensor: 3 samples, 1 failed reads, rate n/a"; }, "rate"},
        {"no summary", [](WatchRun &r) { r.err.clear(); }, "no summary"},
        {"success despite a failed read", [](WatchRun &r) { r.exitCode = 0; }, "exit code 0"},
        {"a crash", [](WatchRun &r) { r.exitCode = 0xC0000005; }, "exit code"},
        {"a message of the program's", [](WatchRun &r) { r.err.insert(r.err.begin(), "gsensor: reading failed"); },
         "unexpected message"},
        {"a sample with one axis failed and two read",
         [](WatchRun &r) { r.out[1].text = R"({"t_ms":300,"x":null,"y":2,"z":3})"; }, "some axes but not all"},
        {"a line that is no sample",
         [](WatchRun &r) {
             // The stray line takes the first sample's arrival time, so it does not come earlier
             // than the line before it and only its text is at fault.
             r.out.insert(r.out.begin() + 1, {r.out[0].atNs, "x"});
         },
         "is not a sample"},
    };
    for (const Case &c : cases) {
        WatchRunOf of;
        of.Sample(1, 2, 3).Sample(std::nullopt, std::nullopt, std::nullopt).Sample(1, 2, 3).Ended();
        // The run must hold before it is spoiled; otherwise the failure found afterwards might not
        // come from the spoiling.
        ASSERT_TRUE(ReadWatchRun(of.run).failures.empty()) << c.what;
        c.spoil(of.run);
        const WatchReading reading = ReadWatchRun(of.run);
        EXPECT_TRUE(Mentions(reading.failures, c.mentions))
            << c.what << ": " << ::testing::PrintToString(reading.failures);
    }
}

TEST(WatchRun, OneSampleHasNoRateAndARunStillGoingHasNoEndToCheck) {
    WatchRunOf one;
    one.Sample(1, 2, 3).Ended();
    EXPECT_TRUE(ReadWatchRun(one.run).failures.empty()) << ::testing::PrintToString(ReadWatchRun(one.run).failures);

    // With no summary and no exit code there is no end to compare, so the missing summary is no
    // failure here, whereas the ended run in the "no summary" case above is reported.
    WatchRunOf going;
    going.Sample(1, 2, 3).Sample(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(ReadWatchRun(going.run).failures.empty());
}

TEST(WatchRun, ACsvRunWithoutItsHeaderIsCaught) {
    WatchRunOf of(WatchFormat::Csv);
    of.Sample(1, 2, 3).Sample(1, 2, 3).Ended();
    // The first line of a CSV run is the header, so this leaves only the two samples, with a
    // summary that still agrees with them.
    of.run.out.erase(of.run.out.begin());
    EXPECT_TRUE(Mentions(ReadWatchRun(of.run).failures, "header"));
}

TEST(WatchRun, TimeStampsMustGoForwardInStepWithTheClock) {
    // Three slow reads, one of them waiting for the idle host and then for the done flag.
    WatchRunOf slow;
    // The lag behind the stamps is 5, 4000 and 5 ms, so the spread is 4000 - 5 = 3995 ms, which is
    // still accepted. The stalled run below has a spread of 5500 - 5 = 5495 ms and is refused, so
    // the limit lies between the two.
    slow.Sample(1, 2, 3).Sample(std::nullopt, std::nullopt, std::nullopt, 4000).Sample(1, 2, 3).Ended();
    const WatchReading inStep = ReadWatchRun(slow.run);
    EXPECT_TRUE(inStep.failures.empty()) << ::testing::PrintToString(inStep.failures);
    EXPECT_EQ(inStep.paceSpreadMs, 3995);

    WatchRunOf stalled;
    stalled.Sample(1, 2, 3).Sample(1, 2, 3, 5500).Ended();
    EXPECT_TRUE(Mentions(ReadWatchRun(stalled.run).failures, "out of step"));

    WatchRunOf backwards;
    backwards.Sample(1, 2, 3).Sample(1, 2, 3).Ended();
    // The second stamp becomes equal to the first, not smaller: a repeated time stamp is already a
    // failure.
    backwards.run.out[1].text = R"({"t_ms":0,"x":1,"y":2,"z":3})";
    EXPECT_TRUE(Mentions(ReadWatchRun(backwards.run).failures, "no later than"));
}

TEST(WatchRun, SamplesFeedTheSharedRulesWithTheirOwnLimitOnSilence) {
    const sim::ChaosSchedule schedule(7, 3000);
    int64_t healthy = 100;
    // Two neighbouring healthy periods are needed because the run covers 6 s of 3 s periods. The
    // search relies on the schedule having such a pair at or after period 100.
    while (schedule.period(healthy).state != sim::ChaosState::Healthy ||
           schedule.period(healthy + 1).state != sim::ChaosState::Healthy) {
        ++healthy;
    }
    const int64_t start = schedule.period_start_ns(healthy);
    // Lines every 300 ms over two healthy periods, but none for 2.4 s in the middle.
    std::vector<FieldSeen> fields;
    int64_t previous = start;
    for (int64_t at = start + 300 * kMs; at < start + 6000 * kMs; at += 300 * kMs) {
        // Both comparisons are strict, so the lines at 1500 and 3900 ms stay and the seven from
        // 1800 to 3600 ms are dropped.
        if (at > start + 1500 * kMs && at < start + 3900 * kMs) {
            continue;
        }
        for (int axis = 0; axis < 3; ++axis) {
            fields.push_back({axis, previous, at, "12"});
        }
        // This moves only when a line was written, so the fields at 3900 ms carry a window that
        // begins at 1500 ms and show the whole gap.
        previous = at;
    }
    SoakRun run;
    run.requireEveryState = false;  // two periods
    run.checkFromNs = start;
    run.endNs = start + 6000 * kMs;
    run.fields = fields;
    run.samples.assign(20, CounterSample{run.endNs, {1 << 20, 10, 0, 0}});
    EXPECT_TRUE(Judge(schedule, run).failures.empty()) << "within the dialog's 3 s";
    // One sample interval plus 1.5 s makes 1800 ms. The same 2400 ms gap that passed under the
    // default limit now exceeds it.
    run.maxQuietNs = (300 + 1500) * kMs;
    EXPECT_TRUE(Mentions(Judge(schedule, run).failures, "no tick"));

    // A number while the device is gone is caught through these fields too.
    int64_t gone = 100;
    while (schedule.period(gone).state != sim::ChaosState::NoDevice) {
        ++gone;
    }
    const int64_t middle = schedule.period_start_ns(gone) + 1500 * kMs;
    run.checkFromNs = schedule.period_start_ns(gone);
    run.endNs = schedule.period_start_ns(gone + 1);
    // Both windows lie inside the period without a device, at 1200 to 1500 ms and 1500 to 1800 ms.
    // The "?" fits that state, and the number 40 does not.
    run.fields = {{1, middle - 300 * kMs, middle, "?"}, {1, middle, middle + 300 * kMs, "40"}};
    // Puts the default limit back after the tighter one set above.
    run.maxQuietNs = kMaxQuietNs;
    EXPECT_TRUE(Mentions(Judge(schedule, run).failures, "Y showed \"40\""));
}

TEST(WatchRun, OneRefusedAxisRegisterFailsAllThreeAxesOfAReadTogether) {
    const sim::ChaosSchedule schedule(7, 3000);
    int64_t refused = 100;
    // Also passes over periods that refuse Y's own register, two bytes after the first X register.
    // The refusal found then concerns another axis, and a "?" on Y needs the rule that one refused
    // axis fails the whole sample.
    while (schedule.period(refused).state != sim::ChaosState::AxisRefused ||
           schedule.period(refused).refused_register == sim::REG_DATAX0 + 2) {
        ++refused;
    }
    // Late enough in the period that a slow call begun before it cannot explain the "?".
    const int64_t middle = schedule.period_start_ns(refused) + 2000 * kMs;
    SoakRun run;
    run.requireEveryState = false;  // one period
    run.checkFromNs = schedule.period_start_ns(refused);
    run.endNs = schedule.period_start_ns(refused + 1);
    run.fields = {{1, middle - 300 * kMs, middle, "?"}};
    run.samples.assign(20, CounterSample{run.endNs, {1 << 20, 10, 0, 0}});
    EXPECT_TRUE(Mentions(Judge(schedule, run).failures, "healthy for it")) << "Y alone reads on";
    // The same fields are judged twice and only this flag changes, so the failure above and its
    // absence below both come down to it.
    run.refusedAxisFailsSample = true;
    EXPECT_TRUE(Judge(schedule, run).failures.empty()) << ::testing::PrintToString(Judge(schedule, run).failures);
}

}  // namespace
