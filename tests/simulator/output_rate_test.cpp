// When the accelerometer makes its samples: one each output period while it
// measures, counted from the start of measurement, across changes of rate.
#include "sim_test_support.h"

namespace halvik::sim::testing {
namespace {

constexpr int64_t BYTE_WRITE_NS = 290000;

class OutputRate : public SimulatorTest {
protected:
    void SetUp() override { configure("sequence"); }

    // A register write that lands exactly when its bus time is over; the time it landed.
    int64_t write_now(uint8_t reg, uint8_t value) {
        start_byte_write(reg, value);
        clock.advance_ns(BYTE_WRITE_NS);
        write(SMB_OFFSET_STATUS, SMB_STATUS_DONE);
        return clock.now_ns();
    }
    int64_t start_measuring(uint8_t rate_code) {
        write_now(REG_BW_RATE, rate_code);
        return write_now(REG_POWER_CTL, POWER_CTL_MEASURE);
    }
    void at(int64_t ns) {
        ASSERT_GE(ns, clock.now_ns());
        clock.advance_ns(ns - clock.now_ns());
    }
};

struct RateCase {
    uint8_t code;
    int64_t period_ns;
};

class RatePeriod : public OutputRate, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RatePeriod, SampleNComesNPeriodsAfterTheStart) {
    const int64_t period = GetParam().period_ns;
    EXPECT_EQ(shown_sample(), -1) << "nothing measured yet";
    const int64_t start = start_measuring(GetParam().code);
    EXPECT_EQ(shown_sample(), 0);
    at(start + period - 1);
    EXPECT_EQ(shown_sample(), 0);
    at(start + period);
    EXPECT_EQ(shown_sample(), 1);
    at(start + 5 * period - 1);
    EXPECT_EQ(shown_sample(), 4);
    at(start + 5 * period);
    EXPECT_EQ(shown_sample(), 5);
}

INSTANTIATE_TEST_SUITE_P(OutputRate, RatePeriod,
                         ::testing::Values(RateCase{0x0F, 312500},       // 3200 Hz
                                           RateCase{0x0E, 625000},       // 1600 Hz
                                           RateCase{0x0D, 1250000},      // 800 Hz
                                           RateCase{0x0A, 10000000},     // 100 Hz
                                           RateCase{0x00, 10240000000},  // 0.09765625 Hz
                                           RateCase{0x1A, 10000000}));   // LOW_POWER does not change it

TEST_F(OutputRate, CountGoesOnAcrossARateChange) {
    constexpr int64_t SLOW = 10000000;  // 100 Hz
    constexpr int64_t FAST = 312500;    // 3200 Hz
    const int64_t start = start_measuring(0x0A);
    at(start + 10 * SLOW + SLOW / 2);
    ASSERT_EQ(shown_sample(), 10);
    const int64_t changed = write_now(REG_BW_RATE, 0x0F);
    EXPECT_EQ(shown_sample(), 10);
    at(changed + FAST - 1);
    EXPECT_EQ(shown_sample(), 10) << "the new rate's first period starts at the write";
    at(changed + FAST);
    EXPECT_EQ(shown_sample(), 11);
    at(changed + 100 * FAST);
    EXPECT_EQ(shown_sample(), 110);
}

TEST_F(OutputRate, NothingNewInStandbyAndANewMeasurementCountsFromZero) {
    constexpr int64_t PERIOD = 10000000;
    const int64_t start = start_measuring(0x0A);
    at(start + 20 * PERIOD);
    ASSERT_EQ(shown_sample(), 20);
    const int64_t stopped = write_now(REG_POWER_CTL, 0);
    at(stopped + 100 * PERIOD);
    EXPECT_EQ(shown_sample(), 20);
    const int64_t restarted = write_now(REG_POWER_CTL, POWER_CTL_MEASURE);
    EXPECT_EQ(shown_sample(), 0);
    at(restarted + PERIOD);
    EXPECT_EQ(shown_sample(), 1);
}

TEST_F(OutputRate, WritingMeasureAgainWhileMeasuringKeepsTheCount) {
    constexpr int64_t PERIOD = 10000000;
    const int64_t start = start_measuring(0x0A);
    at(start + 5 * PERIOD);
    write_now(REG_POWER_CTL, POWER_CTL_MEASURE | 0x20);
    at(start + 8 * PERIOD);
    EXPECT_EQ(shown_sample(), 8);
}

}  // namespace
}  // namespace halvik::sim::testing
