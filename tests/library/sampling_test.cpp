// The sampling exports of the built library on the stand-in, whose sequence
// setting numbers every sample k: X = the low 16 bits of k, Y = the high 16
// bits, Z = X inverted. A sample put together from two measurements shows as
// a Z that is not X inverted. Nothing here depends on how fast the machine is:
// a slower machine only mixes the three axis calls more often.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Halvik_Gsensor.h"
#include "driver_test_support.h"

using namespace halvik_test;

namespace {

constexpr uint8_t REG_BW_RATE = 0x2C;
constexpr uint8_t REG_POWER_CTL = 0x2D;
constexpr uint8_t REG_FIFO_CTL = 0x38;
constexpr uint8_t RATE_3200_HZ = 0x0F;
constexpr uint8_t MEASURE = 0x08;
constexpr uint8_t FIFO_BYPASS = 0x00;
constexpr uint8_t FIFO_COLLECT = 0x40;  // keeps the oldest 32, drops what comes after
constexpr int TRIES = 200;

struct Sample {
    int16_t x, y, z;

    bool Coherent() const { return z == static_cast<int16_t>(~x); }
    uint32_t K() const { return static_cast<uint16_t>(x) | static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16; }
};

class Sampling : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standin.Loaded());
        ASSERT_TRUE(standin.Configure("sequence"));
        ASSERT_EQ(Library_Initial(), 1);
        // Bypass first: it empties the FIFO.
        ASSERT_EQ(G_Sensor_Write(REG_FIFO_CTL, FIFO_BYPASS), GS_OK);
        ASSERT_EQ(G_Sensor_Write(REG_BW_RATE, RATE_3200_HZ), GS_OK);
        ASSERT_EQ(G_Sensor_Write(REG_POWER_CTL, MEASURE), GS_OK);
    }

    void TearDown() override { Library_Release(); }

    Held_Standin standin;
};

TEST_F(Sampling, ThreeAxisCallsMixSamplesAtTheHighestRate)
{
    // The positive control: without it, the next test could pass on a stand-in
    // that never changes its sample.
    int mixed = 0;
    for (int i = 0; i < TRIES && mixed == 0; ++i) {
        Sample s{};
        ASSERT_EQ(G_Sensor_X_Axis(&s.x), GS_OK);
        ASSERT_EQ(G_Sensor_Y_Axis(&s.y), GS_OK);
        ASSERT_EQ(G_Sensor_Z_Axis(&s.z), GS_OK);
        mixed += !s.Coherent();
    }
    EXPECT_GT(mixed, 0) << "no mixed sample in " << TRIES << " tries of three axis calls";
}

TEST_F(Sampling, OneBlockReadNeverMixesSamples)
{
    uint32_t previous_k = 0;
    for (int i = 0; i < TRIES; ++i) {
        Sample s{};
        ASSERT_EQ(G_Sensor_XYZ_Axes(&s.x, &s.y, &s.z), GS_OK);
        EXPECT_TRUE(s.Coherent()) << "call " << i << ": x " << s.x << " z " << s.z;
        EXPECT_GE(s.K(), previous_k) << "call " << i;
        previous_k = s.K();
    }
    EXPECT_GT(previous_k, 0u) << "the samples never changed";
}

std::vector<Sample> Drain(int32_t capacity, uint8_t &fifo_status)
{
    std::vector<int16_t> xyz(3 * static_cast<size_t>(capacity), 0);
    int32_t count = -1;
    fifo_status = 0;
    EXPECT_EQ(G_Sensor_Read_Fifo(xyz.data(), capacity, &count, &fifo_status), GS_OK);
    std::vector<Sample> samples;
    for (int32_t i = 0; i < count; ++i)
        samples.push_back({xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]});
    return samples;
}

TEST_F(Sampling, FifoDrainsReturnConsecutiveSamplesAndLeaveTheRestInTheDevice)
{
    ASSERT_EQ(G_Sensor_Write(REG_FIFO_CTL, FIFO_COLLECT), GS_OK);
    // 32 samples take 10 ms at 3200 Hz; the FIFO then keeps them and drops
    // the newer ones, so however long this takes the oldest stay consecutive.
    Sleep(30);
    std::vector<Sample> all;
    for (const int32_t capacity : {5, 7, 64}) {
        uint8_t fifo_status = 0;
        const std::vector<Sample> drained = Drain(capacity, fifo_status);
        const int32_t entries = fifo_status & 0x3F;
        EXPECT_EQ(static_cast<int32_t>(drained.size()), std::min(entries, capacity)) << "capacity " << capacity;
        all.insert(all.end(), drained.begin(), drained.end());
    }
    ASSERT_GE(all.size(), 12u);
    // The first drains took 12 of the 32 kept; the last begins with the 13th.
    for (size_t i = 0; i < 32 && i < all.size(); ++i) {
        EXPECT_TRUE(all[i].Coherent()) << "sample " << i;
        if (i > 0) {
            EXPECT_EQ(all[i].K(), all[i - 1].K() + 1) << "sample " << i;
        }
    }
}

TEST_F(Sampling, EmptyFifoGivesNoSampleButItsStatus)
{
    // Bypass keeps nothing in the FIFO.
    uint8_t fifo_status = 0xEE;
    EXPECT_TRUE(Drain(8, fifo_status).empty());
    EXPECT_EQ(fifo_status & 0x3F, 0);
}

}  // namespace
