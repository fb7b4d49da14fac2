// What the capture soak reads from gsensor capture in sequence mode, on made-up
// runs: a sample twice or mixed, a loss nobody reported or reported wrong, k off
// the device's clock, an exit code that disagrees with the summary, and
// registers left changed with no word said.
#include "capture_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace halvik::soak;

constexpr double kRateHz = 200;
constexpr CaptureRegisters kSaved = {0x0A, 0x00, 0x08};

// The CSV line of capture's k-th sample holding the device's sample `sequence`.
std::string Row(uint64_t k, uint32_t sequence) {
    const auto x = static_cast<int16_t>(sequence & 0xFFFF);
    const auto y = static_cast<int16_t>(sequence >> 16);
    const auto z = static_cast<int16_t>(~static_cast<uint16_t>(x));
    char line[96];
    std::snprintf(line, sizeof line, "%llu,%.3f,%d,%d,%d", static_cast<unsigned long long>(k),
                  static_cast<double>(k) * 1000.0 / kRateHz, x, y, z);
    return line;
}

// A loss reported before the sample of this row.
struct Loss {
    size_t row;
    uint64_t about;
    uint64_t plusMinus;
};

std::string Summary(uint64_t samples, uint64_t overruns, const std::vector<Loss> &losses) {
    std::string text = "gsensor: " + std::to_string(samples) + " samples, nominal 200 Hz, measured 199.87 Hz, 3 drains, " +
                       std::to_string(overruns) + " overruns";
    uint64_t about = 0;
    uint64_t plusMinus = 0;
    for (const Loss &loss : losses) {
        about += loss.about;
        plusMinus += loss.plusMinus;
    }
    if (!losses.empty())
        text += ", lost about " + std::to_string(about) + " (+/-" + std::to_string(plusMinus) + ")";
    return text;
}

// A run that printed these device samples in order, k from 0 jumping by each loss
// reported, and ended with this code.
CaptureRun RunOf(const std::vector<uint32_t> &sequence, uint32_t exitCode, uint64_t overruns,
                 const std::vector<Loss> &losses = {}) {
    CaptureRun run;
    run.rateHz = kRateHz;
    run.out.push_back(kCaptureCsvHeader);
    uint64_t k = 0;
    for (size_t i = 0; i < sequence.size(); ++i, ++k) {
        for (const Loss &loss : losses) {
            if (loss.row != i)
                continue;
            k += loss.about;
            run.err.push_back("gsensor: lost about " + std::to_string(loss.about) + " (+/-" +
                              std::to_string(loss.plusMinus) + ") before k=" + std::to_string(k));
        }
        run.out.push_back(Row(k, sequence[i]));
    }
    run.err.push_back(Summary(sequence.size(), overruns, losses));
    run.exitCode = exitCode;
    run.before = kSaved;
    run.after = kSaved;
    return run;
}

std::string Failures(const CaptureVerdict &verdict) {
    std::string text;
    for (const std::string &failure : verdict.failures)
        text += failure + "\n";
    return text;
}

TEST(CaptureLoss, KStaysOnTheDeviceClockButWhereALossIsReportedWithinItsUncertainty) {
    struct Case {
        const char *name;
        std::vector<uint32_t> sequence;
        uint32_t exitCode;
        uint64_t overruns;
        std::vector<Loss> losses;
        bool passes;
    };
    const Case cases[] = {
        {"every sample once", {100, 101, 102, 103}, 0, 0, {}, true},
        {"across the 16-bit carry", {0xFFFE, 0xFFFF, 0x10000, 0x10001}, 0, 0, {}, true},
        {"silent gap", {100, 101, 140, 141}, 0, 0, {}, false},
        {"gap with an overrun but no loss reported", {100, 101, 140, 141}, 5, 1, {}, false},
        {"gap reported exactly", {100, 101, 140, 141}, 5, 1, {{2, 38, 1}}, true},
        {"gap reported within its uncertainty", {100, 101, 140, 141}, 5, 1, {{2, 35, 3}}, true},
        {"gap reported beyond its uncertainty", {100, 101, 140, 141}, 5, 1, {{2, 35, 2}}, false},
        {"gap reported a sample late", {100, 101, 140, 141}, 5, 1, {{3, 38, 1}}, true},
        {"gap reported two rows early", {100, 101, 102, 140}, 5, 1, {{1, 37, 1}}, false},
        {"a full FIFO that lost nothing", {100, 101, 102}, 5, 1, {{2, 0, 1}}, true},
        {"a loss reported where none was, beyond its uncertainty", {100, 101, 102}, 5, 0, {{2, 3, 1}}, false},
        {"a loss before the first sample", {140, 141}, 5, 1, {{0, 20, 2}}, true},
        {"gap before a bus failure", {100, 101, 140}, 1, 0, {}, false},
        {"exit 5 with no loss", {100, 101, 102}, 5, 0, {}, false},
        {"a loss but exit 0", {100, 101, 102}, 0, 1, {{2, 0, 1}}, false},
        {"more overruns than losses", {100, 101, 102}, 5, 2, {{2, 0, 1}}, false},
    };
    for (const Case &c : cases) {
        const CaptureVerdict verdict = JudgeCaptureRun(RunOf(c.sequence, c.exitCode, c.overruns, c.losses));
        EXPECT_EQ(verdict.failures.empty(), c.passes) << c.name << "\n" << Failures(verdict);
        EXPECT_EQ(verdict.samples, c.sequence.size()) << c.name;
    }
}

TEST(CaptureLoss, KJumpsByTheLossAtTheSampleItWasReportedBefore) {
    CaptureRun run = RunOf({100, 101, 140, 141}, 5, 1, {{2, 38, 1}});
    ASSERT_TRUE(JudgeCaptureRun(run).failures.empty()) << Failures(JudgeCaptureRun(run));
    run.out[3] = Row(3, 140);  // k not jumped
    EXPECT_FALSE(JudgeCaptureRun(run).failures.empty());
    CaptureRun elsewhere = RunOf({100, 101, 140, 141}, 5, 1, {{2, 38, 1}});
    elsewhere.err.front() = "gsensor: lost about 38 (+/-1) before k=39";  // no sample has that k
    EXPECT_FALSE(JudgeCaptureRun(elsewhere).failures.empty());
}

TEST(CaptureLoss, TheSummaryTotalIsTheSumOfTheLossesReported) {
    CaptureRun run = RunOf({100, 101, 140, 141}, 5, 1, {{2, 38, 1}});
    EXPECT_TRUE(JudgeCaptureRun(run).failures.empty()) << Failures(JudgeCaptureRun(run));
    run.err.back() = Summary(4, 1, {{2, 37, 1}});
    EXPECT_FALSE(JudgeCaptureRun(run).failures.empty());
    run.err.back() = Summary(4, 1, {});
    EXPECT_FALSE(JudgeCaptureRun(run).failures.empty());
}

TEST(CaptureLoss, SamplesThatGoWhileADrainRunsAreAccountedAtTheNextReport) {
    // Samples go while the drain that took 100, 101, 110 and 111 runs; the next drain reports them.
    const std::vector<uint32_t> sequence = {100, 101, 110, 111, 120, 121};
    EXPECT_TRUE(JudgeCaptureRun(RunOf(sequence, 5, 1, {{4, 16, 2}})).failures.empty());
    EXPECT_FALSE(JudgeCaptureRun(RunOf(sequence, 5, 1, {{4, 13, 2}})).failures.empty()) << "3 short, +/-2";
    EXPECT_FALSE(JudgeCaptureRun(RunOf(sequence, 5, 1, {{2, 16, 2}})).failures.empty()) << "reported too early";
    // Two reports: each accounts only for what went since the one before.
    EXPECT_TRUE(JudgeCaptureRun(RunOf(sequence, 5, 2, {{2, 8, 1}, {4, 8, 1}})).failures.empty());
    EXPECT_FALSE(JudgeCaptureRun(RunOf(sequence, 5, 2, {{2, 14, 1}, {4, 2, 1}})).failures.empty());
    // Nothing reported after the last gap.
    EXPECT_FALSE(JudgeCaptureRun(RunOf({100, 101, 110, 111, 120}, 5, 1, {{2, 8, 1}})).failures.empty());
}

TEST(CaptureLoss, ALossReportedBeforeSamplesNumberedPastTheEndCoversTheLastGaps) {
    CaptureRun run = RunOf({100, 101, 110}, 5, 1);
    run.err.insert(run.err.begin(), "gsensor: lost about 9 (+/-1) before k=400");
    run.err.back() = Summary(3, 1, {{9, 9, 1}});
    EXPECT_TRUE(JudgeCaptureRun(run).failures.empty()) << Failures(JudgeCaptureRun(run));
    run.err.front() = "gsensor: lost about 5 (+/-1) before k=400";
    run.err.back() = Summary(3, 1, {{9, 5, 1}});
    EXPECT_FALSE(JudgeCaptureRun(run).failures.empty());
}

TEST(CaptureLoss, AGapIsCountedEvenWhereItIsExplained) {
    const CaptureVerdict verdict = JudgeCaptureRun(RunOf({100, 101, 140, 141, 150}, 5, 2, {{2, 38, 1}, {4, 8, 1}}));
    EXPECT_TRUE(verdict.failures.empty()) << Failures(verdict);
    EXPECT_EQ(verdict.gaps, 2u);
    EXPECT_EQ(verdict.overruns, 2u);
    EXPECT_EQ(verdict.lostTrue, 46u);
    EXPECT_EQ(verdict.lostReported, 46u);
    EXPECT_EQ(verdict.firstSequence, 100u);
    EXPECT_EQ(verdict.lastSequence, 150u);
}

TEST(CaptureSamples, ASampleTwiceOrOutOfOrderFailsEvenWithOverrunsCounted) {
    const std::vector<uint32_t> cases[] = {{100, 101, 101, 102}, {100, 102, 101}};
    for (const std::vector<uint32_t> &sequence : cases) {
        const CaptureVerdict verdict = JudgeCaptureRun(RunOf(sequence, 5, 1, {{2, 0, 1}}));
        EXPECT_FALSE(verdict.failures.empty()) << sequence[2];
    }
}

TEST(CaptureSamples, AMixedSampleFails) {
    struct Case {
        const char *name;
        const char *line;  // in place of sample 1, device sample 0x1FFFF
    };
    const Case cases[] = {
        // Z of the next sample: ~0 instead of ~0xFFFF.
        {"Z from another sample", "1,5.000,-1,1,-1"},
        // X and Z of 0x1FFFF, Y of 0x2FFFF: a step of 0x10000 in the sequence.
        {"Y from another sample", "1,5.000,-1,2,0"},
        // X and Z of 0x20000 with Y of 0x1FFFF: the sequence goes back.
        {"X and Z from the next sample", "1,5.000,0,1,-1"},
    };
    for (const Case &c : cases) {
        CaptureRun run = RunOf({0x1FFFE, 0x1FFFF, 0x20000}, 0, 0);
        run.out[2] = c.line;
        EXPECT_FALSE(JudgeCaptureRun(run).failures.empty()) << c.name;
    }
}

TEST(CaptureSamples, KAndItsTimeOnTheDeviceClockKeepStep) {
    const char *const wrong[] = {"2,5.000,101,0,-102", "1,5.500,101,0,-102", "1,5.000,101,0", "1,5.000,101,0,x"};
    for (const char *line : wrong) {
        CaptureRun run = RunOf({100, 101, 102}, 0, 0);
        run.out[2] = line;
        EXPECT_FALSE(JudgeCaptureRun(run).failures.empty()) << line;
    }
    CaptureRun noHeader = RunOf({100, 101}, 0, 0);
    noHeader.out.erase(noHeader.out.begin());
    EXPECT_FALSE(JudgeCaptureRun(noHeader).failures.empty());
}

TEST(CaptureEnd, TheRegistersAreBackUnlessCaptureSaidTheBusRefusedTheRestore) {
    CaptureRun left = RunOf({100, 101}, 1, 0);
    left.after = {0x0C, 0x90, 0x08};  // stream mode, 400 Hz
    const CaptureVerdict verdict = JudgeCaptureRun(left);
    ASSERT_EQ(verdict.failures.size(), 2u) << Failures(verdict);
    EXPECT_EQ(verdict.failures[0], "BW_RATE left at 0x0C, was 0x0A, and no failed restore reported");
    EXPECT_EQ(verdict.failures[1], "FIFO_CTL left at 0x90, was 0x00, and no failed restore reported");

    CaptureRun refused = left;
    refused.err.insert(refused.err.begin(),
                       "gsensor: restoring FIFO_CTL = 0x00 failed: bus error (another master or a collision)");
    EXPECT_TRUE(JudgeCaptureRun(refused).failures.empty())
        << Failures(JudgeCaptureRun(refused));
}

TEST(CaptureEnd, OnlyABusFailureBeforeTheDrainMayEndWithoutHeaderOrSummary) {
    CaptureRun early;
    early.rateHz = kRateHz;
    early.err = {"gsensor: reading register 44 (BW_RATE) failed: bus error (another master or a collision)"};
    early.exitCode = 1;
    early.before = early.after = kSaved;
    EXPECT_TRUE(JudgeCaptureRun(early).failures.empty());
    early.exitCode = 0;
    EXPECT_FALSE(JudgeCaptureRun(early).failures.empty());
}

TEST(CaptureEnd, ARunThatHungCrashedOrGaveNoSummaryFails) {
    CaptureRun hung = RunOf({100}, 0, 0);
    hung.exitCode.reset();
    CaptureRun crashed = RunOf({100}, 0xC0000005u, 0);
    CaptureRun silent = RunOf({100}, 0, 0);
    silent.err.clear();
    for (const CaptureRun &run : {hung, crashed, silent})
        EXPECT_FALSE(JudgeCaptureRun(run).failures.empty());
}

}  // namespace
