// Sleep: samples at the wakeup rate into the data registers only, only
// activity detected, and auto-sleep under link: inactivity puts the device to
// sleep, activity wakes it. Entering or leaving sleep is a change of rate.
#include "event_test_support.h"

namespace halvik::sim::testing {
namespace {

using Sleep = EventDevice;

constexpr uint8_t LINK_AUTO_SLEEP = POWER_CTL_LINK | POWER_CTL_AUTO_SLEEP;

// The parameter is the wakeup code that goes into the low bits of POWER_CTL; each step up doubles
// the sleeping sample period, from 125 ms at code 0 to 1000 ms at code 3.
class WakeupRate : public EventDevice, public ::testing::WithParamInterface<int> {};

TEST_P(WakeupRate, AsleepSamplesAtTheWakeupRateIntoTheDataRegistersOnly) {
    const int code = GetParam();
    const int64_t period_ms = 125 << code;  // 8, 4, 2, 1 Hz
    start("sequence", {{REG_FIFO_CTL, FIFO_STREAM}}, static_cast<uint8_t>(POWER_CTL_SLEEP | code));
    // All four periods divide 2000 ms, so a sample falls due exactly then. One nanosecond earlier
    // the previous one must still show: 15 then 16 for code 0, 1 then 2 for code 3.
    at_ms(2000.0 - 1e-6);
    EXPECT_EQ(shown(), 2000 / period_ms - 1);
    at_ms(2000);
    EXPECT_EQ(shown(), 2000 / period_ms);
    EXPECT_EQ(sim.peek_register(REG_FIFO_STATUS), 0) << "the FIFO takes none";
    EXPECT_EQ(sim.peek_register(REG_INT_SOURCE) & INT_DATA_READY, 0);
    EXPECT_EQ(sim.peek_register(REG_ACT_TAP_STATUS), ACT_TAP_STATUS_ASLEEP);
    EXPECT_EQ(sim.fifo_dropped(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Sleep, WakeupRate, ::testing::Values(0, 1, 2, 3));

// Four samples fall due by 500 ms at 8 Hz and none is read, so neither a new sample nor an
// overwritten one may raise its flag.
TEST_F(Sleep, InBypassASleepingSampleLeavesDataReadyClear) {
    start("sequence", {}, POWER_CTL_SLEEP);
    at_ms(500);
    EXPECT_EQ(sim.peek_register(REG_INT_SOURCE) & (INT_DATA_READY | INT_OVERRUN), 0);
}

TEST_F(Sleep, EnteringAndLeavingSleepChangeTheRate) {
    start("sequence", {});
    at_ms(1000);
    ASSERT_EQ(shown(), 100);
    set(REG_POWER_CTL, POWER_CTL_MEASURE | POWER_CTL_SLEEP);  // 8 Hz from now
    at_ms(1124);
    EXPECT_EQ(shown(), 100);
    at_ms(1125);
    EXPECT_EQ(shown(), 101);
    // Samples at 1125, 1250, 1375 and 1500 ms make 104. Stopping 5 ms after the last one shows
    // where the new period starts: the next sample comes at 1515, counted from the write, not at
    // 1510, counted from the sample.
    at_ms(1505);
    EXPECT_EQ(shown(), 104);
    set(REG_POWER_CTL, POWER_CTL_MEASURE);  // 100 Hz from now
    EXPECT_EQ(sim.peek_register(REG_ACT_TAP_STATUS), 0);
    at_ms(1514);
    EXPECT_EQ(shown(), 104);
    at_ms(1515);
    EXPECT_EQ(shown(), 105);
}

TEST_F(Sleep, AsleepOnlyActivityIsDetected) {
    // A jolt of z at 1 s, the wakeup rate's ninth sample, then a fall.
    RegisterWrites writes = {{REG_THRESH_TAP, 48},    {REG_DUR, 255},          {REG_TAP_AXES, 0x01},
                             {REG_ACT_INACT_CTL, 0x17}, {REG_THRESH_ACT, 32},  {REG_THRESH_INACT, 17},
                             {REG_TIME_INACT, 1},     {REG_THRESH_FF, 6},      {REG_TIME_FF, 30},
                             {REG_INT_ENABLE, INT_EVENTS}};
    // The jolt is over by 1010 ms, so of the 125 ms samples just the one at 1000 ms sees it. Tap,
    // inactivity and free fall are set up as well, so their absence from the events is due to
    // sleep.
    start(motion_of({{0, 0, 0, 1000}, {1000, 0, 0, 6000}, {1010, 0, 0, 1000}, {1500, 0, 0, 0}, {2500, 0, 0, 1000}}),
          writes, POWER_CTL_SLEEP);
    at_ms(3000);
    EXPECT_EQ(events(), INT_ACTIVITY);
    EXPECT_EQ(event_us(SIM_EVENT_ACTIVITY), 1000000);
    EXPECT_EQ(sim.peek_register(REG_ACT_TAP_STATUS), 0x10 | ACT_TAP_STATUS_ASLEEP);
}

TEST_F(Sleep, UnderLinkAutoSleepInactivitySleepsAndActivityWakes) {
    // Quiet until x reads 600 mg at 2 s, the eighth sample of the wakeup rate.
    RegisterWrites writes = {{REG_ACT_INACT_CTL, 0x47}, {REG_THRESH_ACT, 9}, {REG_THRESH_INACT, 17},
                             {REG_TIME_INACT, 1},       {REG_INT_ENABLE, INT_ACTIVITY | INT_INACTIVITY}};
    // The sequence numbers in the data registers count samples while the motion drives the
    // detection, so one run checks both rate and events.
    start("sequence;" + motion_of({{0, 0, 0, 1000}, {2000, 600, 0, 1000}, {2600, 0, 0, 1000}}), writes,
          LINK_AUTO_SLEEP);
    at_ms(999);
    EXPECT_EQ(sim.peek_register(REG_ACT_TAP_STATUS), 0);
    at_ms(1000);
    EXPECT_EQ(shown(), 100);
    EXPECT_EQ(sim.peek_register(REG_ACT_TAP_STATUS), ACT_TAP_STATUS_ASLEEP);
    EXPECT_EQ(event_us(SIM_EVENT_INACTIVITY), 1000000);
    at_ms(1124);
    EXPECT_EQ(shown(), 100);
    at_ms(1125);
    EXPECT_EQ(shown(), 101);
    // Sample 100 came at 1000 ms and eight periods of 125 ms follow, giving 108. That sample also
    // wakes the device, so the next is due 10 ms later.
    at_ms(2000);
    EXPECT_EQ(shown(), 108);
    EXPECT_EQ(event_us(SIM_EVENT_ACTIVITY), 2000000);
    EXPECT_EQ(sim.peek_register(REG_ACT_TAP_STATUS), 0x40) << "awake, the activity on x";
    at_ms(2010);
    EXPECT_EQ(shown(), 109);
    EXPECT_EQ(sim.peek_register(REG_INT_SOURCE) & INT_DATA_READY, INT_DATA_READY);
}

TEST_F(Sleep, AutoSleepWithoutLinkDoesNotSleep) {
    RegisterWrites writes = {{REG_ACT_INACT_CTL, 0x07}, {REG_THRESH_INACT, 17}, {REG_TIME_INACT, 1},
                             {REG_INT_ENABLE, INT_INACTIVITY}};
    start("sequence", writes, POWER_CTL_AUTO_SLEEP);
    at_ms(2000);
    EXPECT_EQ(event_us(SIM_EVENT_INACTIVITY), 1000000);
    // Inactivity is still reported at 1 s, but the rate stays at 100 Hz; a device asleep since
    // then would show 108.
    EXPECT_EQ(shown(), 200);
    EXPECT_EQ(sim.peek_register(REG_ACT_TAP_STATUS), 0);
}

TEST_F(Sleep, ClearingAutoSleepWakesTheDevice) {
    RegisterWrites writes = {{REG_ACT_INACT_CTL, 0x07}, {REG_THRESH_INACT, 17}, {REG_TIME_INACT, 1}};
    start("sequence", writes, LINK_AUTO_SLEEP);
    at_ms(1500);
    ASSERT_EQ(sim.peek_register(REG_ACT_TAP_STATUS), ACT_TAP_STATUS_ASLEEP) << "inactivity sleeps, enabled or not";
    ASSERT_EQ(shown(), 104);
    set(REG_POWER_CTL, POWER_CTL_MEASURE | POWER_CTL_LINK);
    EXPECT_EQ(sim.peek_register(REG_ACT_TAP_STATUS), 0);
    at_ms(1510);
    EXPECT_EQ(shown(), 105);
}

}  // namespace
}  // namespace halvik::sim::testing
