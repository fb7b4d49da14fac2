// The chaos schedule on its own, and the host model following it period by
// period on the hand-driven clock; the bus held by another master.
#include "chaos_schedule.h"
#include "sim_test_support.h"

#include <map>
#include <set>

namespace halvik::sim::testing {
namespace {

// Checks the chaos schedule first as plain arithmetic on seed, length and period index, then as
// the behaviour of the simulated host. The host tests build their own schedule beside the one the
// model gets through configure, move the clock into a period, start a byte read and compare the
// status with that period's state. Nothing ties the two schedules together but equal seed and
// length. The last test leaves chaos out and has another master hold the bus between transactions.
constexpr int64_t NS_PER_MS = 1000000;

TEST(ChaosSchedule, SameSeedGivesTheSameStatesAndAnotherSeedOthers) {
    const ChaosSchedule a(7, 2000);
    const ChaosSchedule b(7, 2000);
    const ChaosSchedule c(8, 2000);
    int differing = 0;
    for (int64_t index = 0; index < 200; ++index) {
        EXPECT_EQ(a.period(index).state, b.period(index).state) << index;
        EXPECT_EQ(a.period(index).refused_register, b.period(index).refused_register) << index;
        differing += a.period(index).state != c.period(index).state;
    }
    // With six states, two unrelated schedules should differ in about five periods of six, some
    // 167 of 200, so 100 leaves a wide margin.
    EXPECT_GT(differing, 100);
}

TEST(ChaosSchedule, EveryStateComesAboutEquallyOftenAndEveryAxisIsRefusedSometimes) {
    constexpr int PERIODS = 6000;
    const ChaosSchedule schedule(12345, 3000);
    std::map<ChaosState, int> counts;
    std::set<uint8_t> refused;
    for (int64_t index = 1000; index < 1000 + PERIODS; ++index) {
        const ChaosPeriod period = schedule.period(index);
        ++counts[period.state];
        if (period.state == ChaosState::AxisRefused) {
            refused.insert(period.refused_register);
        } else {
            // A refused register belongs to AxisRefused alone; in the other states it must read
            // zero.
            EXPECT_EQ(period.refused_register, 0) << index;
        }
    }
    ASSERT_EQ(counts.size(), static_cast<size_t>(CHAOS_STATE_COUNT));
    for (const auto& [state, count] : counts) {
        // Evaluated left to right: 6000 / 6 is 1000 expected per state, so the open bounds are 800
        // and 1200.
        EXPECT_GT(count, PERIODS / CHAOS_STATE_COUNT * 8 / 10) << chaos_state_name(state);
        EXPECT_LT(count, PERIODS / CHAOS_STATE_COUNT * 12 / 10) << chaos_state_name(state);
    }
    EXPECT_EQ(refused, (std::set<uint8_t>{REG_DATAX0, REG_DATAX0 + 2, REG_DATAX0 + 4}));
}

TEST(ChaosSchedule, AnyElevenPeriodsInARowMeetEveryStateWhereverTheyStart) {
    for (const uint64_t seed : {uint64_t{1}, uint64_t{7}, uint64_t{20261215}}) {
        const ChaosSchedule schedule(seed, 3000);
        // Starting below zero also covers negative indexes, where plain integer division rounds
        // towards zero.
        for (int64_t first = -50; first < 3000; ++first) {
            std::set<ChaosState> met;
            // Eleven in a row contain a whole group of six aligned on multiples of six wherever
            // they start: 1 to 11 contains 6 to 11. Ten may not: 1 to 10 holds neither 0 to 5 nor
            // 6 to 11 in full.
            for (int64_t index = first; index < first + 2 * CHAOS_STATE_COUNT - 1; ++index) {
                met.insert(schedule.period(index).state);
            }
            ASSERT_EQ(met.size(), static_cast<size_t>(CHAOS_STATE_COUNT)) << "seed " << seed << " from " << first;
        }
    }
}

TEST(ChaosSchedule, PeriodsStartOnWholeMultiplesOfTheLength) {
    const ChaosSchedule schedule(1, 2500);
    for (int64_t index : {0, 1, 17, 123456}) {
        const int64_t start = schedule.period_start_ns(index);
        EXPECT_EQ(start, index * 2500 * NS_PER_MS);
        EXPECT_EQ(schedule.period_index(start), index);
        EXPECT_EQ(schedule.period_index(start + 2500 * NS_PER_MS - 1), index);
        // For index 0 this asks for -1 ns, which must fall in period -1, so the index has to round
        // down and not towards zero.
        EXPECT_EQ(schedule.period_index(start - 1), index - 1);
    }
}

TEST(ChaosSchedule, QuietStartKeepsTheRestOfThePeriodAndTheNextHealthy) {
    ChaosSchedule schedule(99, 1000);
    const int64_t now = 5 * 1000 * NS_PER_MS + 700 * NS_PER_MS;  // 700 ms into period 5
    schedule.start_quietly(now);
    // Runs from 5700 ms to 6950 ms, the rest of period 5 and all of period 6.
    for (int64_t t = now; t < schedule.period_start_ns(7); t += 50 * NS_PER_MS) {
        EXPECT_EQ(schedule.at(t).state, ChaosState::Healthy) << t;
    }
    for (int64_t index = 7; index < 40; ++index) {
        const ChaosPeriod expected = schedule.period(index);
        // From period 7 on, the quiet start must have hidden periods without shifting them: at()
        // gives the same state under the same index as period().
        const ChaosPeriod seen = schedule.at(schedule.period_start_ns(index));
        EXPECT_EQ(seen.state, expected.state) << index;
        EXPECT_EQ(seen.index, index);
    }
}

// The model under chaos=SEED,1000, probed once in each period by a byte read,
// against what the schedule says for that period.
class ChaosOnTheBus : public SimulatorTest {
protected:
    static constexpr uint64_t SEED = 2024;
    static constexpr uint32_t PERIOD_MS = 1000;

    void go_into_period(int64_t index) {
        // 100 ms in, period 3 is probed from 3100 ms. The target must not lie before the current
        // time, so callers go through the periods in rising order.
        const int64_t target = index * PERIOD_MS * NS_PER_MS + 100 * NS_PER_MS;
        clock.advance_ns(target - clock.now_ns());
    }
};

TEST_F(ChaosOnTheBus, EachPeriodShowsTheFaultTheScheduleGivesIt) {
    configure("chaos=2024,1000");
    const ChaosSchedule schedule(SEED, PERIOD_MS);
    // Skips the current period and the next, the two that a quiet start keeps healthy whatever the
    // schedule says.
    const int64_t first = schedule.period_index(clock.now_ns()) + 2;
    std::set<ChaosState> seen;
    for (int64_t index = first; index < first + 60; ++index) {
        const ChaosPeriod period = schedule.period(index);
        SCOPED_TRACE(std::string(chaos_state_name(period.state)) + " in period " + std::to_string(index));
        seen.insert(period.state);
        go_into_period(index);
        // A refused axis shows only on its own register, so that one is probed; otherwise the
        // device id serves, as its value is known.
        const uint8_t reg = period.state == ChaosState::AxisRefused ? period.refused_register : REG_DEVID;
        start_byte_read(reg);
        clock.advance_us(WELL_PAST_US);
        const uint8_t status_after = status();
        switch (period.state) {
        case ChaosState::Healthy:
            EXPECT_EQ(status_after, SMB_STATUS_DONE);
            break;
        case ChaosState::AxisRefused:
        case ChaosState::NoDevice:
            EXPECT_EQ(status_after, SMB_STATUS_DEVICE_ERROR);
            break;
        case ChaosState::BusError:
            EXPECT_EQ(status_after, SMB_STATUS_BUS_ERROR);
            break;
        case ChaosState::NoDone:
            // No bit at all, not even busy, although the data register holds the device id.
            EXPECT_EQ(status_after, 0);
            EXPECT_EQ(read(SMB_OFFSET_DATA0), DEVID_VALUE);
            break;
        case ChaosState::StuckBusy:
            EXPECT_EQ(status_after, SMB_STATUS_BUSY);
            break;
        }
        // The checks compare the whole status, so a bit left set here would spoil the next
        // period's.
        write(SMB_OFFSET_STATUS, SMB_STATUS_WRITE_CLEAR);
        // The last axis wraps round to the first, as DATAX0 + 6 is past the three axes. This
        // second read must also end within the 900 ms left of the period.
        if (period.state == ChaosState::AxisRefused) {
            // Only that axis: the next axis's register still answers.
            start_byte_read(static_cast<uint8_t>(period.refused_register == REG_DATAX0 + 4 ? REG_DATAX0 : reg + 2));
            clock.advance_us(WELL_PAST_US);
            EXPECT_EQ(status(), SMB_STATUS_DONE);
            write(SMB_OFFSET_STATUS, SMB_STATUS_WRITE_CLEAR);
        }
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(CHAOS_STATE_COUNT)) << "pick a seed that shows every state";
}

TEST_F(ChaosOnTheBus, StuckBusyEndsWithItsPeriod) {
    configure("chaos=2024,1000");
    const ChaosSchedule schedule(SEED, PERIOD_MS);
    int64_t index = schedule.period_index(clock.now_ns()) + 2;
    // The following period must be in another state, or busy would rightly last past the boundary.
    // The search ends because any eleven periods meet every state.
    while (schedule.period(index).state != ChaosState::StuckBusy ||
           schedule.period(index + 1).state == ChaosState::StuckBusy) {
        ++index;
    }
    go_into_period(index);
    // Busy shows here though the test has started no transaction.
    EXPECT_EQ(status(), SMB_STATUS_BUSY);
    clock.advance_ns(schedule.period_start_ns(index + 1) - clock.now_ns());
    EXPECT_EQ(status() & SMB_STATUS_BUSY, 0);
}

TEST_F(ChaosOnTheBus, ResetEndsTheChaos) {
    configure("chaos=2024,1000");
    sim.reset();
    // Thirty seconds span thirty periods of the old schedule, far more than the eleven that meet
    // every state, so chaos that outlived the reset would show.
    for (int second = 0; second < 30; ++second) {
        EXPECT_EQ(read_register(REG_DEVID), DEVID_VALUE) << second;
        EXPECT_EQ(status(), 0) << second;
        clock.advance_s(1);
    }
}

using BusHeld = SimulatorTest;

TEST_F(BusHeld, TheHostShowsBusyForTheTimeAfterTheNthTransactionIsAcknowledged) {
    configure("bus_held=2:50");
    write_register(REG_POWER_CTL, POWER_CTL_MEASURE);
    EXPECT_EQ(status(), 0) << "held after the first transaction already";
    start_byte_read(REG_DEVID);
    // A full second, far longer than the 50 ms hold, shows that the hold counts from the status
    // write below and not from the end of the transaction.
    clock.advance_s(1);
    EXPECT_EQ(status(), SMB_STATUS_DONE) << "the hold must wait for the driver";
    write(SMB_OFFSET_STATUS, SMB_STATUS_DONE);

    start_byte_read(REG_POWER_CTL);  // refused while the bus is held
    // Stops on the last nanosecond of the hold; one more must free the bus.
    clock.advance_ns(50 * NS_PER_MS - 1);
    EXPECT_EQ(status(), SMB_STATUS_BUSY);
    clock.advance_ns(1);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(read_register(REG_POWER_CTL), POWER_CTL_MEASURE);
    EXPECT_EQ(status(), 0) << "held a second time";
}

}  // namespace
}  // namespace halvik::sim::testing
