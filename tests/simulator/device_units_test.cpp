// What the device feels and adds to it: a device at rest or shaken, the
// offsets OFSX..OFSZ and the self-test deflection, in the counts it shows.
#include "sim_test_support.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace halvik::sim::testing {
namespace {

constexpr int64_t BYTE_WRITE_NS = 290000;
constexpr int64_t PERIOD_100_HZ = 10000000;
constexpr uint8_t FULL_RES_16G = 0x0B;
constexpr uint8_t SELF_TEST = 0x80;
constexpr uint8_t STREAM = 0x80;
constexpr double MG_PER_COUNT = 3.90625;  // full resolution: 256 counts per g

using Axes = std::array<int, 3>;

class DeviceUnits : public SimulatorTest {
protected:
    void write_now(uint8_t reg, uint8_t value) {
        start_byte_write(reg, value);
        clock.advance_ns(BYTE_WRITE_NS);
        write(SMB_OFFSET_STATUS, SMB_STATUS_DONE);
    }
    // 100 Hz, full resolution at 16 g, measuring, with the settings given.
    void measure(const std::string& settings, uint8_t data_format = FULL_RES_16G) {
        configure(settings);
        write_now(REG_DATA_FORMAT, data_format);
        write_now(REG_POWER_CTL, POWER_CTL_MEASURE);
    }
    // The newest sample as the data registers show it, without bus traffic.
    Axes shown() {
        Axes axes{};
        for (int axis = 0; axis < 3; ++axis) {
            const auto reg = static_cast<uint8_t>(REG_DATAX0 + 2 * axis);
            axes[static_cast<size_t>(axis)] =
                static_cast<int16_t>(sim.peek_register(reg) | sim.peek_register(static_cast<uint8_t>(reg + 1)) << 8);
        }
        return axes;
    }
    // One sample each output period, `count` of them.
    std::vector<Axes> samples(int count) {
        std::vector<Axes> taken;
        for (int i = 0; i < count; ++i) {
            clock.advance_ns(PERIOD_100_HZ);
            taken.push_back(shown());
        }
        return taken;
    }
};

Axes axes_of(const std::vector<uint8_t>& data) {
    Axes axes{};
    for (size_t axis = 0; axis < 3 && data.size() == 6; ++axis) {
        axes[axis] = static_cast<int16_t>(data[2 * axis] | data[2 * axis + 1] << 8);
    }
    return axes;
}

struct Spread {
    std::array<double, 3> mean;
    std::array<double, 3> deviation;
};

Spread spread_of(const std::vector<Axes>& samples) {
    Spread spread{};
    for (size_t axis = 0; axis < 3; ++axis) {
        double sum = 0;
        double squares = 0;
        for (const Axes& sample : samples) {
            sum += sample[axis];
            squares += double(sample[axis]) * sample[axis];
        }
        const double n = static_cast<double>(samples.size());
        spread.mean[axis] = sum / n;
        spread.deviation[axis] = std::sqrt(std::max(0.0, squares / n - spread.mean[axis] * spread.mean[axis]));
    }
    return spread;
}

TEST_F(DeviceUnits, ExactlyAtRestShowsTheGravityItWasGivenEverySample) {
    measure("rest=100,-200,1000;no_noise");
    // 100 mg is 25.6 counts, -200 mg -51.2, 1 g 256.
    for (const Axes& sample : samples(50)) {
        EXPECT_EQ(sample, (Axes{26, -51, 256}));
    }
}

TEST_F(DeviceUnits, AtRestWithNoiseStaysCloseAndStill) {
    measure("rest=100,-200,1000");
    const Spread spread = spread_of(samples(400));
    const std::array<double, 3> expected = {25.6, -51.2, 256.0};
    for (size_t axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(spread.mean[axis], expected[axis], 0.6) << "axis " << axis;
        EXPECT_GT(spread.deviation[axis] * MG_PER_COUNT, 2.0) << "some noise, axis " << axis;
        EXPECT_LT(spread.deviation[axis] * MG_PER_COUNT, 10.0) << "still, axis " << axis;
    }
}

TEST_F(DeviceUnits, AMovingDeviceSpreadsWellAboveTwentyMg) {
    measure("rest=0,0,1000;moving");
    const Spread spread = spread_of(samples(100));
    for (size_t axis = 0; axis < 3; ++axis) {
        EXPECT_GT(spread.deviation[axis] * MG_PER_COUNT, 100.0) << "axis " << axis;
        EXPECT_NEAR(spread.mean[axis] * MG_PER_COUNT, axis == 2 ? 1000.0 : 0.0, 60.0) << "axis " << axis;
    }
}

struct OffsetCase {
    uint8_t data_format;
    uint8_t offset;
    int counts_added;
};

class Offset : public DeviceUnits, public ::testing::WithParamInterface<OffsetCase> {};

// A step is 15.625 mg: four counts at 256 per g, whatever the range.
TEST_P(Offset, AddsItsStepsToEveryAxisItNames) {
    const OffsetCase& c = GetParam();
    measure("rest=0,0,1000;no_noise", c.data_format);
    const Axes before = samples(1).front();
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE("axis " + std::to_string(axis));
        write_now(static_cast<uint8_t>(REG_OFSX + axis), c.offset);
        Axes expected = before;
        expected[static_cast<size_t>(axis)] += c.counts_added;
        // The sample in the making keeps the old offset; the next has the new.
        EXPECT_EQ(samples(2), (std::vector<Axes>{before, expected}));
        write_now(static_cast<uint8_t>(REG_OFSX + axis), 0);
        samples(2);
    }
}

INSTANTIATE_TEST_SUITE_P(DeviceUnits, Offset,
                         ::testing::Values(OffsetCase{FULL_RES_16G, 0x01, 4}, OffsetCase{FULL_RES_16G, 0xFF, -4},
                                           OffsetCase{FULL_RES_16G, 0x7F, 508}, OffsetCase{FULL_RES_16G, 0x80, -512},
                                           OffsetCase{0x00, 0x03, 12},   // 10 bits at 2 g: 256 per g too
                                           OffsetCase{0x03, 0x10, 8}));  // 10 bits at 16 g: 32 per g

struct SelfTestCase {
    const char* settings;
    Axes deflection;
};

class SelfTest : public DeviceUnits, public ::testing::WithParamInterface<SelfTestCase> {};

TEST_P(SelfTest, DeflectsEachAxisWhileTheBitIsSet) {
    measure(std::string("rest=0,0,1000;no_noise;") + GetParam().settings);
    const Axes off = samples(1).front();
    write_now(REG_DATA_FORMAT, FULL_RES_16G | SELF_TEST);
    const Axes on = samples(2).back();
    for (size_t axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(on[axis] - off[axis], GetParam().deflection[axis]) << "axis " << axis;
    }
    write_now(REG_DATA_FORMAT, FULL_RES_16G);
    EXPECT_EQ(samples(2).back(), off);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceUnits, SelfTest,
    ::testing::Values(SelfTestCase{"", {300, -300, 500}},  // a passing device: X +50..540, Y -540..-50, Z +75..875
                      SelfTestCase{"self_test=600,-20,50", {600, -20, 50}},
                      SelfTestCase{"self_test=0,0,0", {0, 0, 0}}));

// A write of the offsets or the self-test bit at w reaches the samples made
// from w + one output period on: the sample in the making keeps the old
// setting, as do the entries already in the FIFO.
struct SettlingCase {
    const char* name;
    int64_t write_after_sample_ns;  // from the sample before the write
    int old_samples;                // made after the write, still without it
};

class Settling : public DeviceUnits, public ::testing::WithParamInterface<SettlingCase> {};

TEST_P(Settling, OffsetAndSelfTestReachTheSamplesOnePeriodAfterTheWrite) {
    // Writes land at their start.
    configure("rest=0,0,1000;no_noise;bus_us=0");
    const auto write_at_once = [this](uint8_t reg, uint8_t value) {
        start_byte_write(reg, value);
        write(SMB_OFFSET_STATUS, SMB_STATUS_DONE);
    };
    write_at_once(REG_DATA_FORMAT, FULL_RES_16G);
    write_at_once(REG_FIFO_CTL, STREAM);
    write_at_once(REG_POWER_CTL, POWER_CTL_MEASURE);  // sample 0 now, then one each 10 ms
    clock.advance_ns(GetParam().write_after_sample_ns);
    write_at_once(REG_OFSX, 0x02);
    write_at_once(REG_DATA_FORMAT, FULL_RES_16G | SELF_TEST);
    clock.advance_ns(3 * PERIOD_100_HZ);
    std::vector<Axes> fifo;
    while ((sim.peek_register(REG_FIFO_STATUS) & 0x3F) != 0) {
        fifo.push_back(axes_of(read_block(REG_DATAX0, 6)));
    }
    ASSERT_GE(fifo.size(), 4U);
    for (size_t i = 0; i < fifo.size(); ++i) {
        const bool old = static_cast<int>(i) <= GetParam().old_samples;  // sample 0 came before the write
        EXPECT_EQ(fifo[i], old ? (Axes{0, 0, 256}) : (Axes{308, -300, 756})) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(DeviceUnits, Settling,
                         ::testing::Values(SettlingCase{"with_the_first_sample", 0, 0},
                                           SettlingCase{"just_after_a_sample", 1, 1},
                                           SettlingCase{"mid_period", PERIOD_100_HZ / 2, 1},
                                           SettlingCase{"just_before_a_sample", PERIOD_100_HZ - 1, 1},
                                           SettlingCase{"with_a_sample", PERIOD_100_HZ, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvik::sim::testing
