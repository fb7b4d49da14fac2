// The soak's verdict on made-up runs: fields against the chaos schedule, ticks
// that stop, and counters that grow.
#include "soak_rules.h"

#include "sim_constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace halvik;
using namespace halvik::soak;

constexpr int64_t kMs = 1000000;
constexpr uint32_t kPeriodMs = 3000;
constexpr int64_t kPeriodNs = kPeriodMs * kMs;

class SoakRules : public ::testing::Test {
protected:
    sim::ChaosSchedule schedule{7, kPeriodMs};

    // The first period from 100 on in the state that also satisfies `extra`.
    int64_t FindPeriod(sim::ChaosState state, bool (*extra)(const sim::ChaosPeriod &) = nullptr) const {
        for (int64_t index = 100;; ++index) {
            const sim::ChaosPeriod period = schedule.period(index);
            if (period.state == state && (extra == nullptr || extra(period))) {
                return index;
            }
        }
    }

    // A run over the periods [first, last] with every axis ticking every 300 ms,
    // showing what the schedule makes it show, and steady counters.
    SoakRun TickingRun(int64_t first, int64_t last) const {
        SoakRun run;
        run.checkFromNs = schedule.period_start_ns(first);
        run.endNs = schedule.period_start_ns(last + 1);
        run.warmedUpNs = run.checkFromNs;
        run.requireEveryState = last - first + 1 >= 2 * sim::CHAOS_STATE_COUNT - 1;
        for (int64_t t = run.checkFromNs; t + 300 * kMs <= run.endNs; t += 300 * kMs) {
            const sim::ChaosPeriod period = schedule.at(t);
            for (int axis = 0; axis < 3; ++axis) {
                const bool fails = period.state == sim::ChaosState::AxisRefused
                                       ? period.refused_register == sim::REG_DATAX0 + 2 * axis
                                       : period.state != sim::ChaosState::Healthy;
                run.fields.push_back({axis, t, t + 300 * kMs, fails ? "?" : std::to_string(-100 * axis)});
            }
            run.samples.push_back({t, {8 << 20, 40, 200, 20}});
        }
        return run;
    }

    template <typename Predicate>
    static void DropFields(SoakRun &run, Predicate drop) {
        run.fields.erase(std::remove_if(run.fields.begin(), run.fields.end(), drop), run.fields.end());
    }

    static bool Mentions(const SoakVerdict &verdict, const std::string &part) {
        for (const std::string &failure : verdict.failures) {
            if (failure.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(SoakRules, ARunThatShowsWhatTheScheduleGivesHolds) {
    const SoakRun run = TickingRun(100, 140);
    const SoakVerdict verdict = Judge(schedule, run);
    EXPECT_TRUE(verdict.failures.empty()) << ::testing::PrintToString(verdict.failures);
    EXPECT_GT(verdict.numbersSeen, 0);
    EXPECT_GT(verdict.questionMarksSeen, 0);
}

TEST_F(SoakRules, NumberWhereTheAxisFailedIsCaughtButNotOnAnotherAxis) {
    const int64_t index = FindPeriod(sim::ChaosState::AxisRefused,
                                     [](const sim::ChaosPeriod &p) { return p.refused_register == sim::REG_DATAX0; });
    SoakRun run = TickingRun(index, index);
    const int64_t middle = schedule.period_start_ns(index) + kPeriodNs / 2;
    run.fields.push_back({1, middle, middle + 100 * kMs, "12"});
    EXPECT_TRUE(Judge(schedule, run).failures.empty());
    run.fields.push_back({0, middle, middle + 100 * kMs, "12"});
    EXPECT_TRUE(Mentions(Judge(schedule, run), "X showed \"12\""));
}

TEST_F(SoakRules, QuestionMarkOnAHealthyBusIsCaughtButNotRightAfterASlowFault) {
    int64_t index = 100;
    while (schedule.period(index).state != sim::ChaosState::StuckBusy ||
           schedule.period(index + 1).state != sim::ChaosState::Healthy) {
        ++index;
    }
    SoakRun run = TickingRun(index, index + 1);
    const int64_t healthyStart = schedule.period_start_ns(index + 1);
    // A call that began in the stuck period ends in the healthy one.
    run.fields.push_back({2, healthyStart + 200 * kMs, healthyStart + 400 * kMs, "?"});
    EXPECT_TRUE(Judge(schedule, run).failures.empty()) << ::testing::PrintToString(Judge(schedule, run).failures);
    run.fields.push_back({2, healthyStart + 2000 * kMs, healthyStart + 2100 * kMs, "?"});
    EXPECT_TRUE(Mentions(Judge(schedule, run), "healthy"));
}

TEST_F(SoakRules, TextThatIsNeitherASampleNorAQuestionMarkIsCaught) {
    for (const char *text : {"65535", "+5", "007", "-0", "x"}) {
        SoakRun run = TickingRun(100, 101);
        run.fields.push_back({0, run.checkFromNs, run.checkFromNs + kMs, text});
        EXPECT_FALSE(Judge(schedule, run).failures.empty()) << text;
    }
}

TEST_F(SoakRules, TicksThatStopAreCaughtUnlessASlowFaultExplainsThem) {
    int64_t healthy = 100;
    while (schedule.period(healthy).state != sim::ChaosState::Healthy ||
           schedule.period(healthy + 1).state != sim::ChaosState::Healthy) {
        ++healthy;
    }
    SoakRun run = TickingRun(healthy, healthy + 1);
    const int64_t start = schedule.period_start_ns(healthy);
    DropFields(run, [&](const FieldSeen &f) { return f.atNs > start + 500 * kMs && f.atNs < start + 2900 * kMs; });
    EXPECT_TRUE(Judge(schedule, run).failures.empty()) << "a gap of 2.4 s is within the limit";
    DropFields(run, [&](const FieldSeen &f) { return f.atNs > start + 500 * kMs; });
    EXPECT_TRUE(Mentions(Judge(schedule, run), "no tick"));

    const int64_t slow = FindPeriod(sim::ChaosState::NoDone);
    SoakRun slowRun = TickingRun(slow, slow);
    slowRun.fields.clear();
    const int64_t slowStart = schedule.period_start_ns(slow);
    slowRun.fields.push_back({0, slowStart, slowStart + 100 * kMs, "?"});
    slowRun.fields.push_back({0, slowStart, slowStart + kPeriodNs, "?"});
    EXPECT_TRUE(Judge(schedule, slowRun).failures.empty())
        << ::testing::PrintToString(Judge(schedule, slowRun).failures);
}

TEST_F(SoakRules, ObjectsMayNotGrowAtAll) {
    struct Case {
        const char *what;
        ProcessCounters late;
        bool holds;
    };
    const Case cases[] = {
        {"one handle more", {8 << 20, 41, 200, 20}, false},
        {"one GDI object more", {8 << 20, 40, 201, 20}, false},
        {"one window more", {8 << 20, 40, 200, 21}, false},
        {"fewer objects", {8 << 20, 39, 190, 20}, true},
    };
    for (const Case &c : cases) {
        SoakRun run = TickingRun(100, 103);
        for (size_t i = run.samples.size() / 2; i < run.samples.size(); ++i) {
            run.samples[i].counters = c.late;
        }
        EXPECT_EQ(Judge(schedule, run).failures.empty(), c.holds) << c.what;
    }
}

// Private memory over a minute of samples a second apart, as a function of the
// sample's number, against a rule of 32 KiB a minute grown in both halves.
TEST_F(SoakRules, MemoryLeaksAreJudgedByTheirSlopeOverTheWholeRun) {
    constexpr int64_t kKiB = 1024;
    const auto jitter = [](int i) { return ((i * 7919) % 81 - 40) * kKiB; };  // +-40 KiB, no trend
    struct Case {
        const char *what;
        std::function<int64_t(int)> bytes;  // added to 8 MiB at sample i (one a second)
        bool holds;
    };
    const Case cases[] = {
        {"flat, with jitter", [&](int i) { return jitter(i); }, true},
        {"20 KiB a minute", [&](int i) { return 20 * kKiB * i / 60 + jitter(i); }, true},
        {"50 KiB a minute", [&](int i) { return 50 * kKiB * i / 60 + jitter(i); }, false},
        {"1 MiB a minute", [&](int i) { return 1024 * kKiB * i / 60; }, false},
        {"64 KiB every 15 s", [&](int i) { return 64 * kKiB * (i / 15) + jitter(i); }, false},
        {"one 2 MiB step early on", [&](int i) { return (i >= 15 ? 2048 * kKiB : 0) + jitter(i); }, true},
        {"one 2 MiB step half-way", [&](int i) { return (i >= 30 ? 2048 * kKiB : 0) + jitter(i); }, true},
        {"a moment of 5 MiB", [&](int i) { return (i == 40 ? 5120 * kKiB : 0) + jitter(i); }, true},
    };
    for (const Case &c : cases) {
        SoakRun run = TickingRun(100, 119);
        run.samples.clear();
        for (int i = 0; i < 60; ++i) {
            const uint64_t bytes = static_cast<uint64_t>((8 << 20) + c.bytes(i));
            run.samples.push_back({run.checkFromNs + i * 1000 * kMs, {bytes, 40, 200, 20}});
        }
        const SoakVerdict verdict = Judge(schedule, run);
        EXPECT_EQ(verdict.failures.empty(), c.holds) << c.what << ": " << ::testing::PrintToString(verdict.failures);
    }
}

TEST_F(SoakRules, AnObjectOpenForAMomentIsNoGrowth) {
    SoakRun run = TickingRun(100, 103);
    run.samples[run.samples.size() - 2].counters.handles += 3;
    run.samples[run.samples.size() - 4].counters.gdiObjects += 1;
    EXPECT_TRUE(Judge(schedule, run).failures.empty()) << ::testing::PrintToString(Judge(schedule, run).failures);
}

TEST_F(SoakRules, EachAxisTicksOnItsOwn) {
    SoakRun run = TickingRun(100, 140);
    const int64_t stop = run.checkFromNs + 20 * kPeriodNs;
    DropFields(run, [&](const FieldSeen &f) { return f.axis == 1 && f.atNs > stop; });
    const SoakVerdict verdict = Judge(schedule, run);
    EXPECT_TRUE(Mentions(verdict, "Y: no tick between 60.0 s")) << ::testing::PrintToString(verdict.failures);
    EXPECT_FALSE(Mentions(verdict, "X: no tick"));
    EXPECT_FALSE(Mentions(verdict, "Z: no tick"));
}

TEST_F(SoakRules, AnAxisShowsANumberInEachPeriodTheBusWasHealthyForIt) {
    // A healthy period after one that cannot have held a call up.
    int64_t index = 102;
    while (schedule.period(index).state != sim::ChaosState::Healthy ||
           schedule.period(index - 1).state == sim::ChaosState::NoDone ||
           schedule.period(index - 1).state == sim::ChaosState::StuckBusy ||
           schedule.period(index - 2).state == sim::ChaosState::NoDone ||
           schedule.period(index - 2).state == sim::ChaosState::StuckBusy) {
        ++index;
    }
    SoakRun run = TickingRun(index - 2, index + 1);
    EXPECT_TRUE(Judge(schedule, run).failures.empty()) << ::testing::PrintToString(Judge(schedule, run).failures);
    EXPECT_GE(Judge(schedule, run).numbersRequired, 3);
    run.refusedAxisFailsSample = true;
    EXPECT_GE(Judge(schedule, run).numbersRequired, 3) << "a healthy period wants numbers either way";
    run.refusedAxisFailsSample = false;
    // X stops in the middle of it: no gap long enough for the tick rule, but no number either.
    const int64_t start = schedule.period_start_ns(index);
    DropFields(run, [&](const FieldSeen &f) { return f.axis == 0 && f.atNs > start && f.atNs <= start + kPeriodNs; });
    run.maxQuietNs = 4 * kPeriodNs;
    const SoakVerdict verdict = Judge(schedule, run);
    ASSERT_EQ(verdict.failures.size(), 1u) << ::testing::PrintToString(verdict.failures);
    EXPECT_EQ(verdict.failures[0], "X showed no number from 6.0 s to 9.0 s, where the bus was healthy");
}

TEST_F(SoakRules, ARefusedAxisMayFailTheWholeSampleWhenTheAxesAreReadAsOne) {
    const int64_t index = FindPeriod(sim::ChaosState::AxisRefused,
                                     [](const sim::ChaosPeriod &p) { return p.refused_register == sim::REG_DATAX0; });
    SoakRun run = TickingRun(index, index);
    const int64_t middle = schedule.period_start_ns(index) + kPeriodNs / 2;
    run.fields.push_back({1, middle, middle + 100 * kMs, "?"});
    run.fields.push_back({2, middle, middle + 100 * kMs, "?"});
    EXPECT_TRUE(Mentions(Judge(schedule, run), "Y showed \"?\""));
    run.refusedAxisFailsSample = true;
    EXPECT_TRUE(Judge(schedule, run).failures.empty()) << ::testing::PrintToString(Judge(schedule, run).failures);
    // Still no number on the refused axis.
    run.fields.push_back({0, middle, middle + 100 * kMs, "12"});
    EXPECT_TRUE(Mentions(Judge(schedule, run), "X showed \"12\""));
}

TEST_F(SoakRules, ARunThatNeverJudgedAFaultStateFails) {
    SoakRun shortRun = TickingRun(100, 104);
    shortRun.requireEveryState = true;
    const SoakVerdict verdict = Judge(schedule, shortRun);
    EXPECT_TRUE(Mentions(verdict, " period was judged: the run is too short for the schedule"))
        << ::testing::PrintToString(verdict.failures);
    // Eleven periods meet every state, wherever they start.
    for (int64_t first = 100; first < 112; ++first) {
        const SoakRun run = TickingRun(first, first + 2 * sim::CHAOS_STATE_COUNT - 2);
        EXPECT_TRUE(run.requireEveryState);
        EXPECT_FALSE(Mentions(Judge(schedule, run), "was judged")) << first;
    }
}

}  // namespace
