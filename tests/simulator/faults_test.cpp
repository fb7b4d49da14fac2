// Each injected fault, seen through the ports as a driver would see it.
#include "sim_test_support.h"

namespace halvik::sim::testing {
namespace {

using Faults = SimulatorTest;

TEST_F(Faults, DriverClosedReportsNotOpen) {
    EXPECT_TRUE(sim.is_driver_open());
    configure("driver_closed");
    EXPECT_FALSE(sim.is_driver_open());
}

// A register write, a kill and a status write are each tried and a minute passes, yet busy stays.
// The register is checked with peek_register, past the ports, since no bus read could run.
TEST_F(Faults, StuckBusyHoldsBusyAndRunsNothing) {
    configure("stuck_busy");
    EXPECT_EQ(status(), SMB_STATUS_BUSY);
    start_byte_write(REG_POWER_CTL, POWER_CTL_MEASURE);
    write(SMB_OFFSET_CONTROL, SMB_CONTROL_KILL);
    write(SMB_OFFSET_STATUS, 0xFF);
    clock.advance_s(60);
    EXPECT_EQ(status(), SMB_STATUS_BUSY);
    EXPECT_EQ(sim.peek_register(REG_POWER_CTL), 0);
}

// A minute is far beyond the 390 us of a byte read, so only the kill can end it. Expecting the
// failed flag alone also proves that busy is gone.
TEST_F(Faults, NeverFinishStaysBusyUntilKilled) {
    configure("never_finish");
    start_byte_read(REG_DEVID);
    clock.advance_s(60);
    EXPECT_EQ(status(), SMB_STATUS_BUSY);
    write(SMB_OFFSET_CONTROL, SMB_CONTROL_KILL);
    EXPECT_EQ(status(), SMB_STATUS_FAILED);
}

// Once the bus time is over the status is 0: busy has gone and no flag took its place. The device
// id in the data port proves that the read ran.
TEST_F(Faults, NoDoneEndsWithNoFlagButMovesTheData) {
    configure("no_done");
    start_byte_read(REG_DEVID);
    clock.advance_us(BYTE_READ_US);
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(read(SMB_OFFSET_DATA0), DEVID_VALUE);
}

// Keyed to what the device was told, not to a count of transactions: the
// FIFO_CTL write that leaves stream mode for bypass still lands, every write
// after it is refused, reads go on.
TEST_F(Faults, RefuseWritesAfterBypassStrikesOnceStreamModeIsLeftForBypass) {
    configure("refuse_writes_after_bypass");
    // Clears the flags after each write, since a device error left set would refuse the next start
    // and pass for that write's own outcome.
    const auto write_outcome = [this](uint8_t reg, uint8_t value) {
        start_byte_write(reg, value);
        clock.advance_us(WELL_PAST_US);
        const uint8_t flags = status();
        write(SMB_OFFSET_STATUS, SMB_STATUS_WRITE_CLEAR);
        return flags;
    };
    EXPECT_EQ(write_outcome(REG_FIFO_CTL, 0x40), SMB_STATUS_DONE);  // FIFO mode, then bypass: no strike
    EXPECT_EQ(write_outcome(REG_FIFO_CTL, 0x00), SMB_STATUS_DONE);
    EXPECT_EQ(write_outcome(REG_FIFO_CTL, 0x9F), SMB_STATUS_DONE);  // stream
    EXPECT_EQ(write_outcome(REG_BW_RATE, 0x0A), SMB_STATUS_DONE);
    EXPECT_EQ(write_outcome(REG_FIFO_CTL, 0x00), SMB_STATUS_DONE);  // bypass after stream: lands
    EXPECT_EQ(sim.peek_register(REG_FIFO_CTL), 0x00);
    EXPECT_EQ(write_outcome(REG_BW_RATE, 0x09), SMB_STATUS_DEVICE_ERROR);
    EXPECT_EQ(write_outcome(REG_FIFO_CTL, 0x9F), SMB_STATUS_DEVICE_ERROR);
    // The rate still holds the 0x0A written before the strike, and the bus read that follows shows
    // that only writes are refused.
    EXPECT_EQ(sim.peek_register(REG_BW_RATE), 0x0A);
    EXPECT_EQ(read_register(REG_BW_RATE), 0x0A);
    EXPECT_EQ(status(), 0);
    sim.reset();
    EXPECT_EQ(write_outcome(REG_BW_RATE, 0x09), SMB_STATUS_DONE);
}

TEST_F(Faults, WithoutRefuseWritesAfterBypassWritesGoOnAfterBypass) {
    write_register(REG_FIFO_CTL, 0x9F);
    write_register(REG_FIFO_CTL, 0x00);
    write_register(REG_BW_RATE, 0x09);
    EXPECT_EQ(sim.peek_register(REG_BW_RATE), 0x09);
}

// One byte read and how it must end. The address byte is the slave address shifted left by one
// plus a read bit of 1, so 0x3B is slave 0x1D.
struct ErrorCase {
    const char* settings;
    uint8_t address;
    uint8_t reg;
    uint8_t expected_status;
};

class TransactionOutcome : public SimulatorTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(TransactionOutcome, EndsWithTheExpectedFlagAfterTheBusTime) {
    const ErrorCase& c = GetParam();
    configure(c.settings);
    write(SMB_OFFSET_DATA0, 0x77);
    start_byte_read(c.reg, c.address);
    // One microsecond before the end even a failing read is still busy: errors take the full bus
    // time to show.
    clock.advance_us(BYTE_READ_US - 1);
    EXPECT_EQ(status(), SMB_STATUS_BUSY);
    clock.advance_us(1);
    EXPECT_EQ(status(), c.expected_status);
    if (c.expected_status != SMB_STATUS_DONE) {
        EXPECT_EQ(read(SMB_OFFSET_DATA0), 0x77) << "a failed read leaves the data port alone";
    }
}

// 0xBB is 0x3B with the top bit set, which must not pass for the device. Several nack_register
// items add up, so registers 1 and 0x2C are both refused, and a bus error wins over a missing
// device.
INSTANTIATE_TEST_SUITE_P(
    Faults, TransactionOutcome,
    ::testing::Values(ErrorCase{"", 0x3B, REG_DEVID, SMB_STATUS_DONE},
                      ErrorCase{"", 0x3D, REG_DEVID, SMB_STATUS_DEVICE_ERROR},  // slave 0x1E
                      ErrorCase{"", 0x39, REG_DEVID, SMB_STATUS_DEVICE_ERROR},  // slave 0x1C
                      ErrorCase{"", 0xBB, REG_DEVID, SMB_STATUS_DEVICE_ERROR},
                      ErrorCase{"no_device", 0x3B, REG_DEVID, SMB_STATUS_DEVICE_ERROR},
                      ErrorCase{"nack_register=0x2D", 0x3B, REG_POWER_CTL, SMB_STATUS_DEVICE_ERROR},
                      ErrorCase{"nack_register=0x2D", 0x3B, REG_BW_RATE, SMB_STATUS_DONE},
                      ErrorCase{"nack_register=1;nack_register=0x2C", 0x3B, REG_BW_RATE,
                                SMB_STATUS_DEVICE_ERROR},
                      ErrorCase{"nack_register=1;nack_register=0x2C", 0x3B, 1, SMB_STATUS_DEVICE_ERROR},
                      ErrorCase{"bus_error", 0x3B, REG_DEVID, SMB_STATUS_BUS_ERROR},
                      ErrorCase{"bus_error;no_device", 0x3B, REG_DEVID, SMB_STATUS_BUS_ERROR}));

TEST_F(Faults, RefusedWriteLeavesTheRegister) {
    configure("nack_register=0x2D");
    start_byte_write(REG_POWER_CTL, POWER_CTL_MEASURE);
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(status(), SMB_STATUS_DEVICE_ERROR);
    EXPECT_EQ(sim.peek_register(REG_POWER_CTL), 0);
}

TEST_F(Faults, DeviceErrorLeftSetRefusesTheNextStartAtOnce) {
    start_byte_read(REG_DEVID, 0x3D);
    clock.advance_us(WELL_PAST_US);
    ASSERT_EQ(status(), SMB_STATUS_DEVICE_ERROR);

    start_byte_read(REG_DEVID);
    EXPECT_EQ(status(), SMB_STATUS_DEVICE_ERROR);  // never busy
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(status(), SMB_STATUS_DEVICE_ERROR);

    // Writing the flag's own bit back clears it, and the same read then runs to its end.
    write(SMB_OFFSET_STATUS, SMB_STATUS_DEVICE_ERROR);
    start_byte_read(REG_DEVID);
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(status(), SMB_STATUS_DONE);
    EXPECT_EQ(read(SMB_OFFSET_DATA0), DEVID_VALUE);
}

// Unlike a device error, these two flags let a start go ahead. Done is set before, during and
// after the read, so it says nothing about the end; busy and the data port show that the read ran.
TEST_F(Faults, StaleDoneOrBusErrorDoesNotStopATransaction) {
    configure("stale_status=0x0A");
    start_byte_read(REG_DEVID);
    EXPECT_EQ(status(), SMB_STATUS_BUSY | 0x0A);
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(status(), 0x0A);
    EXPECT_EQ(read(SMB_OFFSET_DATA0), DEVID_VALUE);
}

// 0xFF is cut to 0x1E, bits 1 to 4, so the setting cannot fake busy in bit 0 or byte done in bit
// 7.
TEST_F(Faults, StaleStatusSetsOnlyTheFlagBits) {
    configure("stale_status=0xFF");
    EXPECT_EQ(status(), 0x1E);
}

TEST_F(Faults, PinnedRegisterReadsItsValueAndIgnoresWrites) {
    configure("register=0x2C:0x0F;register=0x32:0x80");
    EXPECT_EQ(read_register(REG_BW_RATE), 0x0F);
    write_register(REG_BW_RATE, 0x0A);
    EXPECT_EQ(read_register(REG_BW_RATE), 0x0F);
    EXPECT_EQ(sim.peek_register(REG_BW_RATE), 0x0F);

    // A pin also covers a data register, which measuring would otherwise keep updating.
    write_register(REG_POWER_CTL, POWER_CTL_MEASURE);
    clock.advance_s(1);
    EXPECT_EQ(read_register(REG_DATAX0), 0x80);
}

TEST_F(Faults, FixedAxesInStandbyAndWhileMeasuring) {
    configure("axes=-1,256,-512");
    // The braced list needs elements of one type, hence uint8_t{0} and not a plain 0.
    for (uint8_t power_ctl : {uint8_t{0}, POWER_CTL_MEASURE}) {
        write_register(REG_POWER_CTL, power_ctl);
        clock.advance_s(1);
        EXPECT_EQ(read_sample(REG_DATAX0), -1);
        EXPECT_EQ(read_sample(REG_DATAX0 + 2), 256);
        EXPECT_EQ(read_sample(REG_DATAX0 + 4), -512);
    }
    // -512 is 0xFE00 in two's complement, and the low byte comes first.
    EXPECT_EQ(sim.peek_register(REG_DATAX0 + 4), 0x00);
    EXPECT_EQ(sim.peek_register(REG_DATAX0 + 5), 0xFE);
}

TEST_F(Faults, DriverClosedPortsDoNothing) {
    configure("driver_closed");
    start_byte_write(REG_POWER_CTL, POWER_CTL_MEASURE);
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(status(), FLOATING_BUS_VALUE);
    EXPECT_EQ(sim.peek_register(REG_POWER_CTL), 0);
}

// Sets faults of several kinds at once, so one that outlived the reset would show: a slow bus in
// bus_time_us, a pinned id in the device id, fixed axes in the sample, and stuck_busy or no_device
// in the final reads.
TEST_F(Faults, ResetReturnsToPowerOn) {
    configure("stuck_busy;no_device;bus_khz=10;register=0:1;axes=1,2,3;stale_status=0x1E");
    write_register(0x1E, 0x55);
    sim.reset();
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(sim.peek_register(0x1E), 0);
    EXPECT_EQ(sim.peek_register(REG_DEVID), DEVID_VALUE);
    EXPECT_DOUBLE_EQ(sim.bus_time_us(0), BYTE_WRITE_US);
    EXPECT_EQ(read_register(REG_DEVID), DEVID_VALUE);
    EXPECT_EQ(read_sample(REG_DATAX0), 0);
}

}  // namespace
}  // namespace halvik::sim::testing
