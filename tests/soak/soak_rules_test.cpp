// The soak's verdict on made-up runs: fields against the chaos schedule, ticks
// that stop, and counters that grow.
#include "soak_rules.h"

#include "sim_constants.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(SoakRules, MemoryMayGrowFivePercentAndObjectsNotAtAll) {
    struct Case {
        const char *what;
        ProcessCounters late;
        bool holds;
    };
    const Case cases[] = {
        {"memory +4%", {(8 << 20) * 104 / 100, 40, 200, 20}, true},
        {"memory +6%", {(8 << 20) * 106 / 100, 40, 200, 20}, false},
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

TEST_F(SoakRules, AnObjectOpenForAMomentIsNoGrowth) {
    SoakRun run = TickingRun(100, 103);
    run.samples[run.samples.size() - 2].counters.handles += 3;
    run.samples[run.samples.size() - 4].counters.gdiObjects += 1;
    EXPECT_TRUE(Judge(schedule, run).failures.empty()) << ::testing::PrintToString(Judge(schedule, run).failures);
}

}  // namespace
