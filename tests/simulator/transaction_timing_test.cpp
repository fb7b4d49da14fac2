// How long the host stays busy, and when a transaction acts on the device.
#include "sim_test_support.h"

namespace halvik::sim::testing {
namespace {

using TransactionTiming = SimulatorTest;

struct TimingCase {
    const char* settings;
    uint8_t address;
    uint8_t control;
    int64_t busy_ns;
};

class BusyTime : public SimulatorTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(BusyTime, BusyLastsExactlyTheBusTime) {
    const TimingCase& c = GetParam();
    configure(c.settings);
    write(SMB_OFFSET_ADDRESS, c.address);
    write(SMB_OFFSET_COMMAND, REG_DEVID);
    write(SMB_OFFSET_CONTROL, c.control);
    clock.advance_ns(c.busy_ns - 1);
    EXPECT_EQ(status(), SMB_STATUS_BUSY);
    clock.advance_ns(1);
    EXPECT_EQ(status(), SMB_STATUS_DONE);
}

INSTANTIATE_TEST_SUITE_P(
    TransactionTiming, BusyTime,
    ::testing::Values(TimingCase{"", ADDRESS_WRITE, START_BYTE_DATA, 290000},
                      TimingCase{"", ADDRESS_READ, START_BYTE_DATA, 390000},
                      TimingCase{"", ADDRESS_READ, START_WORD_DATA, 480000},
                      TimingCase{"", ADDRESS_WRITE, START_WORD_DATA, 380000},
                      TimingCase{"bus_khz=400", ADDRESS_WRITE, START_BYTE_DATA, 72500},
                      TimingCase{"bus_khz=10", ADDRESS_READ, START_WORD_DATA, 4800000},
                      TimingCase{"bus_us=1234", ADDRESS_READ, START_BYTE_DATA, 1234000},
                      TimingCase{"bus_us=1234", ADDRESS_READ, START_WORD_DATA, 1234000},
                      TimingCase{"bus_khz=400;bus_us=50", ADDRESS_READ, START_WORD_DATA, 50000}));

TEST_F(TransactionTiming, ZeroBusTimeFinishesWithinTheStartWrite) {
    configure("bus_us=0");
    start_byte_read(REG_DEVID);
    EXPECT_EQ(status(), SMB_STATUS_DONE);
    EXPECT_EQ(read(SMB_OFFSET_DATA0), DEVID_VALUE);
}

TEST_F(TransactionTiming, ReportedBusTimeFollowsTheSettings) {
    EXPECT_DOUBLE_EQ(sim.bus_time_us(0), BYTE_WRITE_US);
    EXPECT_DOUBLE_EQ(sim.bus_time_us(1), BYTE_READ_US);
    EXPECT_DOUBLE_EQ(sim.bus_time_us(2), WORD_READ_US);
    EXPECT_DOUBLE_EQ(sim.bus_time_us(3), 840.0);  // a six-byte block read: 30 + 9 * 6 bit-times
    EXPECT_DOUBLE_EQ(sim.bus_time_us(4), 0.0);
    EXPECT_DOUBLE_EQ(sim.bus_time_us(-1), 0.0);
    configure("bus_khz=400");
    EXPECT_DOUBLE_EQ(sim.bus_time_us(0), 72.5);
    configure("bus_us=7");
    EXPECT_DOUBLE_EQ(sim.bus_time_us(2), 7.0);
}

TEST_F(TransactionTiming, WriteReachesTheDeviceOnlyWhenItCompletes) {
    start_byte_write(REG_POWER_CTL, 0x08);
    clock.advance_us(BYTE_WRITE_US - 1);
    EXPECT_EQ(sim.peek_register(REG_POWER_CTL), 0x00);
    clock.advance_us(1);
    EXPECT_EQ(sim.peek_register(REG_POWER_CTL), 0x08);
}

TEST_F(TransactionTiming, ReadFillsTheDataPortOnlyWhenItCompletes) {
    write(SMB_OFFSET_DATA0, 0x77);
    start_byte_read(REG_DEVID);
    clock.advance_us(BYTE_READ_US - 1);
    EXPECT_EQ(read(SMB_OFFSET_DATA0), 0x77);
    clock.advance_us(1);
    EXPECT_EQ(read(SMB_OFFSET_DATA0), DEVID_VALUE);
}

TEST_F(TransactionTiming, FaultSetAfterTheBusTimeDoesNotReachBackIntoIt) {
    start_byte_read(REG_DEVID);
    clock.advance_us(BYTE_READ_US);
    configure("no_device");
    EXPECT_EQ(status(), SMB_STATUS_DONE);
    EXPECT_EQ(read(SMB_OFFSET_DATA0), DEVID_VALUE);
}

}  // namespace
}  // namespace halvik::sim::testing
