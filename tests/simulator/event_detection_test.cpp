// The device's detection of free fall, activity, inactivity and taps, each
// rule at its edges: a threshold one step either side, a time one sample
// period either side, an axis not enabled, a zero setting, the event not
// enabled. Samples come every 10 ms from the start of measuring; the motion
// steps fall on sample times, so the times compare exactly.
#include "event_test_support.h"

#include <string>
#include <vector>

namespace halvik::sim::testing {
namespace {

constexpr uint8_t INT_ENABLE_FREE_FALL = 0x04;

struct EventCase {
    const char* name;
    std::vector<MotionStep> motion;
    RegisterWrites registers;
    int which;
    int64_t latched_us;  // when it last latched by 3 s; -1: never
};

uint8_t bit_of(int which) {
    constexpr uint8_t BITS[] = {INT_SINGLE_TAP, INT_DOUBLE_TAP, INT_ACTIVITY, INT_INACTIVITY, INT_FREE_FALL};
    return BITS[which];
}

class Detection : public EventDevice, public ::testing::WithParamInterface<EventCase> {};

TEST_P(Detection, LatchesWhenAndOnlyWhenItsRuleIsMet) {
    const EventCase& c = GetParam();
    start(motion_of(c.motion), c.registers);
    at_ms(3000);
    EXPECT_EQ(event_us(c.which), c.latched_us);
    EXPECT_EQ((events() & bit_of(c.which)) != 0, c.latched_us >= 0);
}

std::string case_name(const ::testing::TestParamInfo<EventCase>& info) {
    return info.param.name;
}

// --- free fall: THRESH_FF 6 is 375 mg, TIME_FF 30 is 150 ms.
std::vector<MotionStep> fall(double mg, double from_ms, double for_ms) {
    return {{0, 0, 0, 1000}, {from_ms, mg, mg, mg}, {from_ms + for_ms, 0, 0, 1000}};
}
RegisterWrites fall_settings(uint8_t threshold, uint8_t time, uint8_t enable = INT_ENABLE_FREE_FALL) {
    return {{REG_THRESH_FF, threshold}, {REG_TIME_FF, time}, {REG_INT_ENABLE, enable}};
}

INSTANTIATE_TEST_SUITE_P(
    FreeFall, Detection,
    ::testing::Values(
        // Latched once per run, at the sample that completes TIME_FF from the run's first.
        EventCase{"a_long_fall_latches_once", fall(0, 1000, 1000), fall_settings(6, 30), 4, 1150000},
        EventCase{"threshold_one_step_over_the_reading", fall(340, 1000, 1000), fall_settings(6, 30), 4, 1150000},
        EventCase{"threshold_one_step_under_the_reading", fall(340, 1000, 1000), fall_settings(5, 30), 4, -1},
        EventCase{"reading_at_the_threshold_is_no_fall", fall(375, 1000, 1000), fall_settings(6, 30), 4, -1},
        EventCase{"run_spanning_exactly_time_ff", fall(0, 1000, 160), fall_settings(6, 30), 4, 1150000},
        EventCase{"run_one_period_short", fall(0, 1000, 150), fall_settings(6, 30), 4, -1},
        EventCase{"time_ff_one_period_longer_than_the_run", fall(0, 1000, 160), fall_settings(6, 32), 4, -1},
        EventCase{"one_axis_still_feeling_gravity",
                  std::vector<MotionStep>{{0, 0, 0, 1000}, {1000, 0, 0, 400}, {2000, 0, 0, 1000}},
                  fall_settings(6, 30), 4, -1},
        EventCase{"zero_threshold", fall(0, 1000, 1000), fall_settings(0, 30), 4, -1},
        EventCase{"zero_time", fall(0, 1000, 1000), fall_settings(6, 0), 4, -1},
        EventCase{"not_enabled", fall(0, 1000, 1000), fall_settings(6, 30, INT_ACTIVITY), 4, -1}),
    case_name);

// --- activity: x reads 600 mg from 1000 to 1100 ms; THRESH_ACT 9 is 562.5 mg.
const std::vector<MotionStep> PUSH = {{0, 0, 0, 1000}, {1000, 600, 0, 1000}, {1100, 0, 0, 1000}};
RegisterWrites activity_settings(uint8_t control, uint8_t threshold, uint8_t enable = INT_ACTIVITY) {
    return {{REG_ACT_INACT_CTL, control}, {REG_THRESH_ACT, threshold}, {REG_INT_ENABLE, enable}};
}

INSTANTIATE_TEST_SUITE_P(
    Activity, Detection,
    ::testing::Values(
        // Latched on every sample that meets it: the last is the push's last.
        EventCase{"dc_on_x", PUSH, activity_settings(0x40, 9), 2, 1090000},
        EventCase{"dc_threshold_one_step_over_the_reading", PUSH, activity_settings(0x40, 10), 2, -1},
        EventCase{"axis_not_enabled", PUSH, activity_settings(0x20, 9), 2, -1},
        // dc on z sees gravity on every sample; ac sees only the change.
        EventCase{"dc_on_every_axis_sees_gravity", PUSH, activity_settings(0x70, 9), 2, 3000000},
        // ac: the reference is the first sample after enabling, then each
        // detecting sample, so the push's end is a change too.
        EventCase{"ac_on_every_axis", PUSH, activity_settings(0xF0, 9), 2, 1100000},
        EventCase{"ac_threshold_one_step_over_the_change", PUSH, activity_settings(0xF0, 10), 2, -1},
        EventCase{"zero_threshold", PUSH, activity_settings(0x70, 0), 2, -1},
        EventCase{"no_axis", PUSH, activity_settings(0x80, 9), 2, -1},
        EventCase{"not_enabled", PUSH, activity_settings(0x40, 9, INT_INACTIVITY), 2, -1}),
    case_name);

// --- inactivity: one sample of x = 200 mg at 500 ms; TIME_INACT 1 is 1 s.
const std::vector<MotionStep> NUDGE = {{0, 0, 0, 1000}, {500, 200, 0, 1000}, {510, 0, 0, 1000}};
RegisterWrites inactivity_settings(uint8_t control, uint8_t threshold, uint8_t time = 1,
                                   uint8_t enable = INT_INACTIVITY) {
    return {{REG_ACT_INACT_CTL, control},
            {REG_THRESH_INACT, threshold},
            {REG_TIME_INACT, time},
            {REG_INT_ENABLE, enable}};
}

INSTANTIATE_TEST_SUITE_P(
    Inactivity, Detection,
    ::testing::Values(
        // THRESH_INACT 17 is 1062.5 mg: even z is quiet; once per quiet run.
        EventCase{"quiet_from_the_start", NUDGE, inactivity_settings(0x07, 17), 3, 1000000},
        EventCase{"reading_at_the_threshold_is_not_quiet", NUDGE, inactivity_settings(0x07, 16), 3, -1},
        // 125 mg: the nudge breaks the run, which starts again at 510 ms.
        EventCase{"a_break_restarts_the_run", NUDGE, inactivity_settings(0x06, 2), 3, 1510000},
        EventCase{"threshold_one_step_over_the_nudge", NUDGE, inactivity_settings(0x06, 4), 3, 1000000},
        EventCase{"zero_time_at_once", NUDGE, inactivity_settings(0x06, 4, 0), 3, 0},
        EventCase{"time_one_step_longer", NUDGE, inactivity_settings(0x06, 4, 2), 3, 2000000},
        EventCase{"gravity_on_an_enabled_axis", NUDGE, inactivity_settings(0x01, 1), 3, -1},
        EventCase{"ac_ignores_gravity", NUDGE, inactivity_settings(0x09, 1), 3, 1000000},
        // ac: the nudge and its end each differ from the reference, taken
        // again each time, so the run starts at 520 ms.
        EventCase{"ac_takes_the_reference_again", NUDGE, inactivity_settings(0x0E, 2), 3, 1520000},
        EventCase{"zero_threshold", NUDGE, inactivity_settings(0x06, 0), 3, -1},
        EventCase{"no_axis", NUDGE, inactivity_settings(0x08, 17), 3, -1},
        EventCase{"not_enabled", NUDGE, inactivity_settings(0x07, 17, 1, INT_ACTIVITY), 3, -1}),
    case_name);

// --- single tap: z at 6 g for L ms from 1 s; THRESH_TAP 48 is 3 g, DUR 16 is 10 ms.
std::vector<MotionStep> pulse(double length_ms, double mg = 6000) {
    return {{0, 0, 0, 1000}, {1000, 0, 0, mg}, {1000 + length_ms, 0, 0, 1000}};
}
RegisterWrites tap_settings(uint8_t threshold, uint8_t duration, uint8_t axes = 0x01,
                            uint8_t enable = INT_SINGLE_TAP) {
    return {{REG_THRESH_TAP, threshold}, {REG_DUR, duration}, {REG_TAP_AXES, axes}, {REG_INT_ENABLE, enable}};
}

INSTANTIATE_TEST_SUITE_P(
    SingleTap, Detection,
    ::testing::Values(
        // Latched at the first sample back at or below the threshold.
        EventCase{"ten_ms_pulse_with_dur_ten_ms", pulse(10), tap_settings(48, 16), 0, 1010000},
        EventCase{"dur_one_step_short", pulse(10), tap_settings(48, 15), 0, -1},
        EventCase{"pulse_one_period_longer", pulse(20), tap_settings(48, 16), 0, -1},
        EventCase{"dur_covering_the_longer_pulse", pulse(20), tap_settings(48, 32), 0, 1020000},
        EventCase{"threshold_one_step_under_the_peak", pulse(10), tap_settings(95, 16), 0, 1010000},
        EventCase{"threshold_at_the_peak", pulse(10), tap_settings(96, 16), 0, -1},
        EventCase{"axis_not_enabled", pulse(10), tap_settings(48, 16, 0x06), 0, -1},
        EventCase{"zero_threshold", pulse(10), tap_settings(0, 16), 0, -1},
        EventCase{"zero_duration", pulse(10), tap_settings(48, 0), 0, -1},
        EventCase{"not_enabled", pulse(10), tap_settings(48, 16, 0x01, INT_DOUBLE_TAP), 0, -1}),
    case_name);

// --- double tap: taps at 1000 and 1150 ms, 10 ms each; the first ends at 1010 ms.
const std::vector<MotionStep> TWO_TAPS = {
    {0, 0, 0, 1000}, {1000, 0, 0, 6000}, {1010, 0, 0, 1000}, {1150, 0, 0, 6000}, {1160, 0, 0, 1000}};
// A pulse too long for a tap between them, at 1030 ms.
const std::vector<MotionStep> TWO_TAPS_AND_A_SHOVE = {{0, 0, 0, 1000},    {1000, 0, 0, 6000}, {1010, 0, 0, 1000},
                                                      {1030, 0, 0, 6000}, {1060, 0, 0, 1000}, {1150, 0, 0, 6000},
                                                      {1160, 0, 0, 1000}};
// Latent and Window are 1.25 ms a step.
RegisterWrites double_tap_settings(uint8_t latent, uint8_t window, uint8_t axes = 0x01,
                                   uint8_t enable = INT_DOUBLE_TAP) {
    RegisterWrites writes = tap_settings(48, 16, axes, enable);
    writes.emplace_back(REG_LATENT, latent);
    writes.emplace_back(REG_WINDOW, window);
    return writes;
}

INSTANTIATE_TEST_SUITE_P(
    DoubleTap, Detection,
    ::testing::Values(
        EventCase{"second_inside_the_window", TWO_TAPS, double_tap_settings(40, 160), 1, 1160000},
        // Latent 140 ms: the second begins as the latency ends, so it is a new first tap.
        EventCase{"second_beginning_at_the_latency_end", TWO_TAPS, double_tap_settings(112, 160), 1, -1},
        EventCase{"latency_one_step_shorter", TWO_TAPS, double_tap_settings(111, 160), 1, 1160000},
        // The window after a 50 ms latency must reach 1150 ms: 90 ms.
        EventCase{"window_just_reaching_the_second", TWO_TAPS, double_tap_settings(40, 72), 1, 1160000},
        EventCase{"window_one_step_short", TWO_TAPS, double_tap_settings(40, 71), 1, -1},
        EventCase{"zero_latency", TWO_TAPS, double_tap_settings(0, 160), 1, -1},
        EventCase{"zero_window", TWO_TAPS, double_tap_settings(40, 0), 1, -1},
        EventCase{"not_enabled", TWO_TAPS, double_tap_settings(40, 160, 0x01, INT_SINGLE_TAP), 1, -1},
        // Latency 100 ms: the shove comes inside it. Only with suppress does it cancel the pair.
        EventCase{"shove_in_the_latency_without_suppress", TWO_TAPS_AND_A_SHOVE, double_tap_settings(80, 160),
                  1, 1160000},
        EventCase{"shove_in_the_latency_with_suppress", TWO_TAPS_AND_A_SHOVE,
                  double_tap_settings(80, 160, 0x09), 1, -1}),
    case_name);

using Events = EventDevice;

TEST_F(Events, ADoubleTapShowsItsFirstTapAsSingleAndItsSecondAsDouble) {
    RegisterWrites writes = double_tap_settings(40, 160, 0x01, INT_SINGLE_TAP | INT_DOUBLE_TAP);
    start(motion_of(TWO_TAPS), writes);
    at_ms(1100);
    EXPECT_EQ(events(), INT_SINGLE_TAP);
    EXPECT_EQ(event_us(SIM_EVENT_SINGLE_TAP), 1010000);
    at_ms(2000);
    EXPECT_EQ(events(), INT_SINGLE_TAP | INT_DOUBLE_TAP);
    EXPECT_EQ(event_us(SIM_EVENT_SINGLE_TAP), 1010000) << "the second tap is no single tap";
    EXPECT_EQ(event_us(SIM_EVENT_DOUBLE_TAP), 1160000);
}

TEST_F(Events, ATapInsideTheLatencyStartsANewPair) {
    // Taps at 1000, 1040 and 1150 ms; latency 50 ms from 1010, window 200 ms.
    start(motion_of({{0, 0, 0, 1000},
                     {1000, 0, 0, 6000},
                     {1010, 0, 0, 1000},
                     {1040, 0, 0, 6000},
                     {1050, 0, 0, 1000},
                     {1150, 0, 0, 6000},
                     {1160, 0, 0, 1000}}),
          double_tap_settings(40, 160, 0x01, INT_SINGLE_TAP | INT_DOUBLE_TAP));
    at_ms(2000);
    EXPECT_EQ(event_us(SIM_EVENT_SINGLE_TAP), 1050000);
    EXPECT_EQ(event_us(SIM_EVENT_DOUBLE_TAP), 1160000);
}

TEST_F(Events, AFallCompletedWhileNotEnabledIsGoneForThatRun) {
    start(motion_of(fall(0, 1000, 1000)), fall_settings(6, 30, 0));
    at_ms(1500);
    set(REG_INT_ENABLE, INT_ENABLE_FREE_FALL);
    at_ms(1990);
    EXPECT_EQ(events(), 0);
    EXPECT_EQ(event_us(SIM_EVENT_FREE_FALL), -1);
}

TEST_F(Events, ActivityEnabledLaterTakesItsReferenceThen) {
    // ac on x: enabled while x reads 600 mg, the push's end is the change.
    start(motion_of(PUSH), activity_settings(0xC0, 9, 0));
    at_ms(1045);
    set(REG_INT_ENABLE, INT_ACTIVITY);
    at_ms(1090);
    EXPECT_EQ(events(), 0);
    at_ms(1100);
    EXPECT_EQ(events(), INT_ACTIVITY);
    EXPECT_EQ(event_us(SIM_EVENT_ACTIVITY), 1100000);
}

// --- latching and clearing.

class Clearing : public EventDevice {
protected:
    // Activity latched at 1 s, on x, and a tap on z at 1.5 s.
    void SetUp() override {
        RegisterWrites writes = activity_settings(0x40, 9, INT_ACTIVITY | INT_SINGLE_TAP | INT_DATA_READY);
        RegisterWrites taps = tap_settings(48, 16);
        writes.insert(writes.end(), taps.begin(), taps.end() - 1);
        start(motion_of({{0, 0, 0, 1000}, {1000, 600, 0, 1000}, {1010, 0, 0, 1000}}) + ";tap=z@1.5", writes);
        at_ms(2000);
        ASSERT_EQ(events(), INT_ACTIVITY | INT_SINGLE_TAP);
    }
};

TEST_F(Clearing, AByteReadOfIntSourceGivesTheEventsAndClearsThem) {
    EXPECT_EQ(get(REG_INT_SOURCE) & INT_EVENTS, INT_ACTIVITY | INT_SINGLE_TAP);
    EXPECT_EQ(events(), 0);
    EXPECT_NE(sim.peek_register(REG_INT_SOURCE) & INT_DATA_READY, 0) << "data_ready keeps its own rule";
}

TEST_F(Clearing, AWordReadEndingAtIntSourceClearsThem) {
    start_word_read(REG_INT_MAP);
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(read(SMB_OFFSET_DATA1) & INT_EVENTS, INT_ACTIVITY | INT_SINGLE_TAP);
    EXPECT_EQ(events(), 0);
}

TEST_F(Clearing, ABlockReadThroughIntSourceClearsThemAndOneStoppingShortDoesNot) {
    const std::vector<uint8_t> short_of = read_block(REG_ACT_TAP_STATUS, 5);
    ASSERT_EQ(short_of.size(), 5U);
    EXPECT_EQ(events(), INT_ACTIVITY | INT_SINGLE_TAP);
    const std::vector<uint8_t> through = read_block(REG_ACT_TAP_STATUS, 6);
    ASSERT_EQ(through.size(), 6U);
    EXPECT_EQ(through[5] & INT_EVENTS, INT_ACTIVITY | INT_SINGLE_TAP);
    EXPECT_EQ(events(), 0);
}

TEST_F(Clearing, ABlockReadKilledAfterSendingIntSourceHasClearedThem) {
    write(SMB_OFFSET_ADDRESS, ADDRESS_BLOCK);
    write(SMB_OFFSET_DATA1, REG_INT_SOURCE);
    write(SMB_OFFSET_CONTROL, START_BLOCK);
    clock.advance_ns(1);  // the address phase and the byte take no time under bus_us=0
    ASSERT_NE(status() & SMB_STATUS_BYTE_DONE, 0);
    write(SMB_OFFSET_CONTROL, SMB_CONTROL_KILL);
    EXPECT_EQ(status() & SMB_STATUS_FAILED, SMB_STATUS_FAILED);
    EXPECT_EQ(events(), 0);
}

TEST_F(Clearing, AReadTheDeviceRefusesSendsNothingAndClearsNothing) {
    configure("nack_register=0x30");
    start_byte_read(REG_INT_SOURCE);
    EXPECT_EQ(status() & SMB_STATUS_DEVICE_ERROR, SMB_STATUS_DEVICE_ERROR);
    write(SMB_OFFSET_STATUS, SMB_STATUS_WRITE_CLEAR);
    EXPECT_EQ(events(), INT_ACTIVITY | INT_SINGLE_TAP);
}

TEST_F(Clearing, ActTapStatusHoldsTheAxesAcrossReadsUntilTheNextEventOfItsKind) {
    EXPECT_EQ(get(REG_ACT_TAP_STATUS), 0x41);  // activity on x, the tap on z
    get(REG_INT_SOURCE);
    EXPECT_EQ(get(REG_ACT_TAP_STATUS), 0x41);
    configure("tap=y@2.5");
    set(REG_TAP_AXES, 0x07);
    at_ms(3000);
    EXPECT_EQ(get(REG_ACT_TAP_STATUS), 0x42);
}

TEST_F(Clearing, ALatchedEventStaysWhenItIsDisabled) {
    set(REG_INT_ENABLE, 0);
    EXPECT_EQ(events(), INT_ACTIVITY | INT_SINGLE_TAP);
}

// Detection follows what the device feels, whatever the data registers show.
class FeltMotion : public EventDevice, public ::testing::WithParamInterface<const char*> {};

TEST_P(FeltMotion, TapsAreDetectedWhateverTheDataRegistersShow) {
    start(std::string("tap=z@1;") + GetParam(), tap_settings(48, 16));
    at_ms(2000);
    EXPECT_EQ(event_us(SIM_EVENT_SINGLE_TAP), 1010000);
}

INSTANTIATE_TEST_SUITE_P(Events, FeltMotion, ::testing::Values("", "sequence", "axes=1,2,3"));

TEST_F(Events, TimesCountFromTheLatestStartOfMeasuring) {
    start("tap=z@1", tap_settings(48, 16));
    EXPECT_EQ(event_us(SIM_EVENT_SINGLE_TAP), -1);
    EXPECT_EQ(event_us(-1), -1);
    EXPECT_EQ(event_us(6), -1);
    at_ms(2000);
    ASSERT_EQ(event_us(SIM_EVENT_SINGLE_TAP), 1010000);
    set(REG_POWER_CTL, 0);
    set(REG_POWER_CTL, POWER_CTL_MEASURE);
    EXPECT_EQ(event_us(SIM_EVENT_SINGLE_TAP), -1);
    clock.advance_ns(1500 * MS);
    EXPECT_EQ(event_us(SIM_EVENT_SINGLE_TAP), 1010000) << "the items follow the new start too";
}

}  // namespace
}  // namespace halvik::sim::testing
