// The accelerometer's register map and its live samples, seen over the bus.
#include "sim_test_support.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace halvik::sim::testing {
namespace {

using Accelerometer = SimulatorTest;

// Writes to these must leave the old value standing; 0x32 to 0x37 are the six data bytes. The
// write test expects a register missing from this set to store what it is given.
const std::set<int> READ_ONLY = {0x00, 0x2B, 0x30, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x39};

// Every register is read over the bus, so one that wrongly starts with a value is found too: apart
// from the three named here, all must be 0.
TEST_F(Accelerometer, PowerOnValues) {
    for (int reg = 0; reg < GSENSOR_REGISTER_COUNT; ++reg) {
        uint8_t expected = 0;
        if (reg == REG_DEVID) {
            expected = 0xE5;
        } else if (reg == REG_BW_RATE) {
            // The rate code of 100 Hz.
            expected = 0x0A;
        } else if (reg == REG_INT_SOURCE) {
            expected = 0x02;
        }
        EXPECT_EQ(read_register(static_cast<uint8_t>(reg)), expected) << "register " << reg;
    }
}

TEST_F(Accelerometer, OnlyWritableRegistersTakeWrites) {
    for (int reg = 0; reg < GSENSOR_REGISTER_COUNT; ++reg) {
        if (reg == REG_POWER_CTL) {
            continue;  // measuring would overwrite the data registers
        }
        // Taken from the model before the write, because the read-only registers hold different
        // values and each must keep its own.
        const uint8_t before = sim.peek_register(static_cast<uint8_t>(reg));
        write_register(static_cast<uint8_t>(reg), 0x5A);
        const uint8_t expected = READ_ONLY.count(reg) ? before : 0x5A;
        EXPECT_EQ(read_register(static_cast<uint8_t>(reg)), expected) << "register " << reg;
    }
}

TEST_F(Accelerometer, CommandsBeyondTheMapReadZeroAndIgnoreWrites) {
    // 0x40 is the first command past the map and 0xFF the last a byte can hold, so both ends of
    // the range are tried.
    for (int reg : {0x40, 0x7F, 0xFF}) {
        write_register(static_cast<uint8_t>(reg), 0x5A);
        EXPECT_EQ(read_register(static_cast<uint8_t>(reg)), 0x00) << "register " << reg;
        EXPECT_EQ(status(), 0);  // the transaction itself succeeded and was acknowledged
    }
}

TEST_F(Accelerometer, WordReadGivesRegisterAndItsSuccessor) {
    // The register itself gives the low byte and its successor the high one: 0x34 and 0x12 read as
    // 0x1234.
    write_register(0x1E, 0x34);
    write_register(0x1F, 0x12);
    EXPECT_EQ(static_cast<uint16_t>(read_sample(0x1E)), 0x1234);
    // The successor of the last register lies beyond the map.
    write_register(0x3F, 0x7F);
    // The cast drops the sign that samples carry. The low byte is the 0x7F just written, and the
    // high byte must be the 0 read beyond the map.
    EXPECT_EQ(static_cast<uint16_t>(read_sample(0x3F)), 0x007F);
}

TEST_F(Accelerometer, WordWriteStoresBothBytes) {
    write(SMB_OFFSET_ADDRESS, ADDRESS_WRITE);
    write(SMB_OFFSET_COMMAND, 0x1E);
    write(SMB_OFFSET_DATA0, 0x34);
    write(SMB_OFFSET_DATA1, 0x12);
    // The control write starts the transaction, so the address, the command and both data bytes
    // must be in place before it. DATA0 goes to the register named and DATA1 to the next.
    write(SMB_OFFSET_CONTROL, START_WORD_DATA);
    finish();
    EXPECT_EQ(sim.peek_register(0x1E), 0x34);
    EXPECT_EQ(sim.peek_register(0x1F), 0x12);
}

TEST_F(Accelerometer, DataRegistersAreZeroInStandbyAfterPowerOn) {
    // Five seconds would give hundreds of samples at the power-on rate if standby did not hold
    // them back.
    clock.advance_s(5);
    for (uint8_t reg = REG_DATAX0; reg <= REG_DATAZ1; ++reg) {
        EXPECT_EQ(read_register(reg), 0) << "register " << int(reg);
    }
}

struct Vector {
    int x, y, z;
    // The factors become double before they are multiplied: left-justified axes can come near
    // 32767, and the squares of three such values do not fit an int.
    double length() const { return std::sqrt(double(x) * x + double(y) * y + double(z) * z); }
};

class LiveSamples : public SimulatorTest {
protected:
    // Three separate word reads, X first, as a braced list is evaluated from left to right. The
    // axes may come from different samples, which the slow tilt makes too small to matter for
    // these tests.
    Vector sample() { return {read_sample(REG_DATAX0), read_sample(REG_DATAX0 + 2), read_sample(REG_DATAX0 + 4)}; }
    void measure() { write_register(REG_POWER_CTL, POWER_CTL_MEASURE); }
};

TEST_F(LiveSamples, ShowGravityOfAboutOneG) {
    measure();
    for (int i = 0; i < 200; ++i) {
        clock.advance_s(0.1);
        const Vector v = sample();
        // 1 g is 256 counts at the power-on format, and 12 counts are just under 5 % of that.
        EXPECT_NEAR(v.length(), 256.0, 12.0) << "at step " << i;
    }
}

TEST_F(LiveSamples, TiltSlowlyWithLittleNoise) {
    measure();
    Vector previous = sample();
    int x_min = previous.x, x_max = previous.x;
    for (int i = 0; i < 300; ++i) {
        clock.advance_s(0.1);
        const Vector v = sample();
        // 100 ms apart: a slow tilt plus a couple of counts of noise.
        EXPECT_LE(std::abs(v.x - previous.x), 24) << "at step " << i;
        EXPECT_LE(std::abs(v.y - previous.y), 24) << "at step " << i;
        EXPECT_LE(std::abs(v.z - previous.z), 24) << "at step " << i;
        x_min = std::min(x_min, v.x);
        x_max = std::max(x_max, v.x);
        previous = v;
    }
    // Without this a signal that never moves would pass the step limits above. 100 counts are
    // about 0.4 g.
    EXPECT_GT(x_max - x_min, 100) << "the vector should visibly tilt within 30 s";
}

TEST_F(LiveSamples, HoldOneSampleForEachDataPeriod) {
    // Each code below 0x0A halves the rate, so four steps down from 100 Hz give 100 / 16 = 6.25
    // Hz. It is set before measuring starts, so that the sample times can be worked out from that
    // start.
    write_register(REG_BW_RATE, 0x06);  // 6.25 Hz: a new sample every 160 ms
    measure();
    // Each bus helper takes 10 ms of fake time and measuring starts 10.29 ms
    // in: these samples are taken from 0.98 to 1.00 s and from 1.09 to 1.11 s,
    // all in the period 0.97029 .. 1.13029 s.
    clock.advance_s(0.96);
    const Vector first = sample();
    clock.advance_s(0.08);
    const Vector later = sample();
    EXPECT_EQ(later.x, first.x);
    EXPECT_EQ(later.y, first.y);
    EXPECT_EQ(later.z, first.z);
}

TEST_F(LiveSamples, StandbyKeepsTheLastSample) {
    measure();
    clock.advance_s(2.5);
    write_register(REG_POWER_CTL, 0);
    const Vector frozen = sample();
    // Zeros would also stay the same for five seconds; this makes sure a real sample was kept.
    EXPECT_GT(frozen.length(), 200.0);
    clock.advance_s(5);
    const Vector later = sample();
    EXPECT_EQ(later.x, frozen.x);
    EXPECT_EQ(later.y, frozen.y);
    EXPECT_EQ(later.z, frozen.z);
}

struct FormatCase {
    uint8_t data_format;
    double counts_per_g;
};

class SampleScale : public LiveSamples, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SampleScale, FollowsTheDataFormat) {
    write_register(REG_DATA_FORMAT, GetParam().data_format);
    measure();
    clock.advance_s(3);
    // The 3 counts on top matter at coarse scales: at 32 counts a g, 5 % is only 1.6 counts, less
    // than the noise and rounding may take.
    EXPECT_NEAR(sample().length(), GetParam().counts_per_g, GetParam().counts_per_g * 0.05 + 3);
}

// The low two bits choose the range, and each doubling halves the counts a g: 256 at 2 g, 128 at 4
// g, 32 at 16 g. With the full-resolution bit 0x08 set, 16 g keeps 256.
INSTANTIATE_TEST_SUITE_P(Accelerometer, SampleScale,
                         ::testing::Values(FormatCase{0x00, 256}, FormatCase{0x01, 128}, FormatCase{0x03, 32},
                                           FormatCase{0x0B, 256}));

// Left-justified: the same count, shifted so its top bit is bit 15.
INSTANTIATE_TEST_SUITE_P(Justified, SampleScale,
                         ::testing::Values(FormatCase{0x04, 256 * 64},   // 10 bits
                                           FormatCase{0x05, 128 * 64},   // 10 bits at 4 g
                                           FormatCase{0x0C, 256 * 64},   // full resolution at 2 g: 10 bits
                                           FormatCase{0x0F, 256 * 8}));  // full resolution at 16 g: 13 bits

// count is what the axes setting is given, stored what the data registers must then hold once the
// format is applied.
struct FixedCase {
    uint8_t data_format;
    int16_t count;
    int16_t stored;
};

class FixedAxes : public SimulatorTest, public ::testing::WithParamInterface<FixedCase> {};

// The format is written after the axes are fixed, so the registers must follow a later change of
// format. Measuring is never started: fixed axes show in standby too.
TEST_P(FixedAxes, AreTheCountAtTheCurrentFormat) {
    configure("axes=" + std::to_string(GetParam().count) + ",0,1");
    write_register(REG_DATA_FORMAT, GetParam().data_format);
    EXPECT_EQ(read_sample(REG_DATAX0), GetParam().stored) << "format " << int(GetParam().data_format);
    EXPECT_EQ(read_sample(REG_DATAX0 + 2), 0);
}

// The ends are tried as well: -512 * 64 is exactly -32768, the lowest a sample can hold, and 4095
// * 8 = 32760 is just under the highest.
INSTANTIATE_TEST_SUITE_P(Accelerometer, FixedAxes,
                         ::testing::Values(FixedCase{0x00, 256, 256}, FixedCase{0x03, -32, -32},
                                           FixedCase{0x0B, 4095, 4095},      // right-justified: as given
                                           FixedCase{0x04, 256, 256 * 64}, FixedCase{0x04, -512, -32768},
                                           FixedCase{0x0D, -1, -32},         // 11 bits: shifted by 5
                                           FixedCase{0x0F, 4095, 4095 * 8}));

}  // namespace
}  // namespace halvik::sim::testing
