// Status and control semantics of the modelled SMBus host.
#include "sim_test_support.h"

namespace halvik::sim::testing {
namespace {

using HostFlags = SimulatorTest;

struct StatusWriteCase {
    uint8_t written;
    uint8_t expected;
};

class StatusWrite : public SimulatorTest, public ::testing::WithParamInterface<StatusWriteCase> {};

TEST_P(StatusWrite, ClearsExactlyTheFlagsWrittenAsOne) {
    configure("stale_status=0x1E");
    ASSERT_EQ(status(), 0x1E);
    write(SMB_OFFSET_STATUS, GetParam().written);
    EXPECT_EQ(status(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(HostFlags, StatusWrite,
                         ::testing::Values(StatusWriteCase{0x00, 0x1E},  // writing 0 changes nothing
                                           StatusWriteCase{0x01, 0x1E},  // the busy bit is not writable
                                           StatusWriteCase{0x02, 0x1C}, StatusWriteCase{0x04, 0x1A},
                                           StatusWriteCase{0x08, 0x16}, StatusWriteCase{0x10, 0x0E},
                                           StatusWriteCase{0x14, 0x0A}, StatusWriteCase{0xE0, 0x1E},
                                           StatusWriteCase{0xFF, 0x00}));

TEST_F(HostFlags, StatusWriteNeverClearsBusy) {
    start_byte_read(REG_DEVID);
    write(SMB_OFFSET_STATUS, 0xFF);
    EXPECT_EQ(status(), SMB_STATUS_BUSY);
}

TEST_F(HostFlags, StartBitReadsBackZeroAndTheProtocolStays) {
    write(SMB_OFFSET_CONTROL, START_WORD_DATA);
    EXPECT_EQ(read(SMB_OFFSET_CONTROL), SMB_PROTOCOL_WORD_DATA);
}

TEST_F(HostFlags, AddressCommandAndDataPortsHoldWhatWasWritten) {
    const uint8_t offsets[] = {SMB_OFFSET_COMMAND, SMB_OFFSET_ADDRESS, SMB_OFFSET_DATA0, SMB_OFFSET_DATA1};
    uint8_t value = 0xA1;
    for (uint8_t offset : offsets) {
        write(offset, value);
        EXPECT_EQ(read(offset), value) << "offset " << int(offset);
        ++value;
    }
}

TEST_F(HostFlags, DoneAfterSuccessfulTransactionStaysUntilAcknowledged) {
    start_byte_read(REG_DEVID);
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(status(), SMB_STATUS_DONE);
    EXPECT_EQ(status(), SMB_STATUS_DONE);
    write(SMB_OFFSET_STATUS, SMB_STATUS_DONE);
    EXPECT_EQ(status(), 0);
}

TEST_F(HostFlags, KillEndsRunningTransactionWithFailedAndNoEffect) {
    start_byte_write(REG_POWER_CTL, POWER_CTL_MEASURE);
    write(SMB_OFFSET_CONTROL, SMB_CONTROL_KILL);
    EXPECT_EQ(status(), SMB_STATUS_FAILED);
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(status(), SMB_STATUS_FAILED);
    EXPECT_EQ(sim.peek_register(REG_POWER_CTL), 0);
}

TEST_F(HostFlags, KillOnIdleHostSetsNothing) {
    write(SMB_OFFSET_CONTROL, SMB_CONTROL_KILL);
    EXPECT_EQ(status(), 0);
}

TEST_F(HostFlags, StartWhileBusyIsIgnored) {
    start_byte_write(0x1E, 0x11);
    clock.advance_us(BYTE_WRITE_US / 2);
    start_byte_write(0x1F, 0x22);
    clock.advance_us(BYTE_WRITE_US / 2);
    EXPECT_EQ(status(), SMB_STATUS_DONE);  // the first one's time, not extended
    EXPECT_EQ(sim.peek_register(0x1E), 0x11);
    EXPECT_EQ(sim.peek_register(0x1F), 0x00);
}

TEST_F(HostFlags, TransactionUsesThePortsLatchedAtStart) {
    start_byte_write(0x1E, 0x11);
    write(SMB_OFFSET_COMMAND, 0x1F);
    write(SMB_OFFSET_DATA0, 0x22);
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(sim.peek_register(0x1E), 0x11);
    EXPECT_EQ(sim.peek_register(0x1F), 0x00);
}

TEST_F(HostFlags, UnusedPortInBlockReadsZero) {
    write(1, 0x5A);
    EXPECT_EQ(read(1), 0x00);
}

}  // namespace
}  // namespace halvik::sim::testing
