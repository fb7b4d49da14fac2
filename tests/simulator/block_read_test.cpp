// The I2C block read, byte by byte: its handshake and timing, where LAST_BYTE
// counts, the starts that fail, kill, each fault, and the sample it reads.
#include "chaos_schedule.h"
#include "sim_test_support.h"

#include <string>
#include <vector>

namespace halvik::sim::testing {
namespace {

constexpr uint8_t FIRST_RW_REGISTER = 0x1D;
constexpr int RW_REGISTERS = 14;  // 0x1D..0x2A take any value

class BlockRead : public SimulatorTest {
protected:
    // Registers 0x1D..0x2A hold 0xA0 + their distance from 0x1D.
    void fill_registers() {
        for (int i = 0; i < RW_REGISTERS; ++i) {
            // The values differ, so a byte shows which register it came from: a read starting at
            // 0x1E must begin with 0xA1.
            write_register(static_cast<uint8_t>(FIRST_RW_REGISTER + i), static_cast<uint8_t>(0xA0 + i));
        }
    }
    // The first register goes into DATA1 here, not into the command register as for the other
    // reads. The control write comes last because it starts the transfer with what the registers
    // then hold.
    void start_block(uint8_t first, uint8_t control = START_BLOCK) {
        write(SMB_OFFSET_ADDRESS, ADDRESS_BLOCK);
        write(SMB_OFFSET_DATA1, first);
        write(SMB_OFFSET_CONTROL, control);
    }
    // Writing the bit as 1 clears it. That is the handshake: the host goes on to the next byte, or
    // to the stop after the last, only after this write.
    void take_byte() { write(SMB_OFFSET_STATUS, SMB_STATUS_BYTE_DONE); }
    // A word-data read given exactly its bus time.
    uint16_t word_read(uint8_t reg) {
        // Unlike the helpers that take 10 ms, this spends only the bus time, which the comparison
        // of fast samples below depends on.
        start_word_read(reg);
        clock.advance_us(WORD_READ_US);
        const auto value = static_cast<uint16_t>(read(SMB_OFFSET_DATA0) | read(SMB_OFFSET_DATA1) << 8);
        // The outcome is cleared so that the next transaction begins with an empty status.
        write(SMB_OFFSET_STATUS, SMB_STATUS_DONE);
        return value;
    }
    void measure_sequence(uint8_t rate_code) {
        configure("sequence");
        write_register(REG_BW_RATE, rate_code);
        // Measuring comes last, so that the samples run at the chosen rate from the first one on.
        write_register(REG_POWER_CTL, POWER_CTL_MEASURE);
    }
};

// The three times of a block read: from the start to where the bytes begin, for each byte, and
// from the last clear to DONE. Six bytes at the default speed take 290 + 6 * 90 + 10 = 840 us.
struct TimingCase {
    const char* settings;
    int bytes;
    int64_t address_phase_ns;
    int64_t byte_ns;
    int64_t stop_ns;
};

class BlockTiming : public BlockRead, public ::testing::WithParamInterface<TimingCase> {};

// Each step lasts exactly its bus time; between bytes the host waits, busy,
// for as long as the driver leaves BYTE_DONE standing.
TEST_P(BlockTiming, EachByteAtItsOwnBusTimeAndTheHostWaitsForTheDriver) {
    const TimingCase& c = GetParam();
    configure(c.settings);
    fill_registers();
    // With a single byte there is no earlier byte whose clear could carry LAST_BYTE, so it has to
    // stand in the start itself.
    start_block(0x1E, c.bytes == 1 ? START_BLOCK | SMB_CONTROL_LAST_BYTE : START_BLOCK);
    // One nanosecond short of the first byte. The step at the top of the loop then lands exactly
    // on it, so a byte coming early or late by 1 ns fails.
    clock.advance_ns(c.address_phase_ns + c.byte_ns - 1);
    EXPECT_EQ(status(), SMB_STATUS_BUSY);
    for (int i = 1; i <= c.bytes; ++i) {
        SCOPED_TRACE("byte " + std::to_string(i));
        clock.advance_ns(1);
        ASSERT_EQ(status(), SMB_STATUS_BUSY | SMB_STATUS_BYTE_DONE);
        // The read began at 0x1E, which holds 0xA1, so byte i is 0xA0 + i.
        EXPECT_EQ(read(SMB_OFFSET_BLOCK_DATA), 0xA1 + i - 1);
        clock.advance_s(1);
        EXPECT_EQ(status(), SMB_STATUS_BUSY | SMB_STATUS_BYTE_DONE) << "the host must wait for the driver";
        // Set while the last byte but one still stands, so that its clear makes the following byte
        // the last.
        if (i == c.bytes - 1) {
            write(SMB_OFFSET_CONTROL, BLOCK_LAST_BYTE);
        }
        take_byte();
        const int64_t next_ns = i == c.bytes ? c.stop_ns : c.byte_ns;
        // With a fixed bus_us the next byte or DONE follows the clear at once, so there is no busy
        // time to check.
        if (next_ns > 0) {
            EXPECT_EQ(status(), SMB_STATUS_BUSY);
            clock.advance_ns(next_ns - 1);
            EXPECT_EQ(status(), SMB_STATUS_BUSY);
        }
    }
    // Completes the stop time, which the loop left one nanosecond short.
    clock.advance_ns(1);
    EXPECT_EQ(status(), SMB_STATUS_DONE);
}

// The default times are 29, 9 and 1 clocks of 10 us, and at 400 kHz the same clocks last 2.5 us:
// 72.5, 22.5 and 2.5 us. With bus_us=100 the whole time lies before the first byte and the rest
// takes none.
INSTANTIATE_TEST_SUITE_P(BlockRead, BlockTiming,
                         ::testing::Values(TimingCase{"", 6, 290000, 90000, 10000},
                                           TimingCase{"", 1, 290000, 90000, 10000},
                                           TimingCase{"", 2, 290000, 90000, 10000},
                                           TimingCase{"bus_khz=400", 6, 72500, 22500, 2500},
                                           TimingCase{"bus_us=100", 6, 100000, 0, 0}));

// Where LAST_BYTE is written, given by the byte standing then and the side of its clear, and how
// many bytes must come in all.
struct LastByteCase {
    const char* when;
    int written_at_byte;  // 0: in the start write
    bool before_the_clear;
    int bytes_read;
};

class LastByte : public BlockRead, public ::testing::WithParamInterface<LastByteCase> {};

// LAST_BYTE counts only when it stands at the clear of a byte's BYTE_DONE:
// then the byte after that one is the last.
TEST_P(LastByte, CountsOnlyWhereItStandsAtAClear) {
    const LastByteCase& c = GetParam();
    fill_registers();
    start_block(0x1E, c.written_at_byte == 0 ? START_BLOCK | SMB_CONTROL_LAST_BYTE : START_BLOCK);
    clock.advance_ns(ADDRESS_PHASE_NS);
    std::vector<uint8_t> bytes;
    // Ends the loop if LAST_BYTE is never obeyed. Twelve bytes from 0x1E reach 0x29, still inside
    // the registers filled above.
    while (bytes.size() < 12) {
        clock.advance_ns(BYTE_NS);
        const uint8_t seen = status();
        // A byte time is longer than the stop time, 90 us against 10 us, so after the last byte
        // this single step already shows DONE.
        if (seen == SMB_STATUS_DONE) {
            break;
        }
        ASSERT_EQ(seen, SMB_STATUS_BUSY | SMB_STATUS_BYTE_DONE) << "after " << bytes.size() << " bytes";
        bytes.push_back(read(SMB_OFFSET_BLOCK_DATA));
        // The byte just read is already counted, so 1 means the first. A case of 0 never matches
        // and leaves the start write as the only one.
        const bool now = static_cast<int>(bytes.size()) == c.written_at_byte;
        if (now && c.before_the_clear) {
            write(SMB_OFFSET_CONTROL, BLOCK_LAST_BYTE);
        }
        take_byte();
        if (now && !c.before_the_clear) {
            write(SMB_OFFSET_CONTROL, BLOCK_LAST_BYTE);
        }
    }
    ASSERT_EQ(static_cast<int>(bytes.size()), c.bytes_read);
    for (int i = 0; i < c.bytes_read; ++i) {
        EXPECT_EQ(bytes[static_cast<size_t>(i)], 0xA1 + i) << "the register pointer steps by one";
    }
}

// Written before the clear of byte 5, it makes byte 6 the last. Written after that clear, it first
// stands at the clear of byte 6, so byte 7 comes too.
INSTANTIATE_TEST_SUITE_P(BlockRead, LastByte,
                         ::testing::Values(LastByteCase{"in the start", 0, false, 1},
                                           LastByteCase{"at byte 1", 1, true, 2}, LastByteCase{"at byte 5", 5, true, 6},
                                           LastByteCase{"after the clear of byte 5", 5, false, 7},
                                           LastByteCase{"after the clear of byte 1", 1, false, 3}));

// Written after the clear of byte 5, LAST_BYTE comes too late for a sample:
// the host reads on past DATAZ1 into FIFO_CTL and, with no driver taking that
// byte, never ends until it is killed.
TEST_F(BlockRead, LastByteTooLateRunsPastTheDataRegistersUntilKilled) {
    configure("axes=1,2,3");
    // A value that differs from the axis bytes, so the seventh byte can be recognised as coming
    // from FIFO_CTL at 0x38, right behind DATAZ1 at 0x37.
    write_register(REG_FIFO_CTL, 0x9F);
    start_block(REG_DATAX0);
    clock.advance_ns(ADDRESS_PHASE_NS);
    std::vector<uint8_t> bytes;
    for (int i = 1; i <= 6; ++i) {
        clock.advance_ns(BYTE_NS);
        bytes.push_back(read(SMB_OFFSET_BLOCK_DATA));
        take_byte();
        if (i == 5) {
            write(SMB_OFFSET_CONTROL, BLOCK_LAST_BYTE);
        }
    }
    // The axes 1, 2 and 3 as low byte, then high byte. The sample itself is complete; only the end
    // of the transaction goes wrong.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0, 2, 0, 3, 0}));
    clock.advance_s(10);
    EXPECT_EQ(status(), SMB_STATUS_BUSY | SMB_STATUS_BYTE_DONE);
    EXPECT_EQ(read(SMB_OFFSET_BLOCK_DATA), 0x9F);

    write(SMB_OFFSET_CONTROL, SMB_CONTROL_KILL);
    EXPECT_EQ(status(), SMB_STATUS_FAILED | SMB_STATUS_BYTE_DONE) << "kill leaves BYTE_DONE to the driver";
    // The kill bit is taken back before the status is cleared, so it does not stand when the next
    // transaction starts.
    write(SMB_OFFSET_CONTROL, 0);
    write(SMB_OFFSET_STATUS, SMB_STATUS_FAILED | SMB_STATUS_BYTE_DONE);
    EXPECT_EQ(status(), 0);
    // A normal read shows that the host is usable again.
    EXPECT_EQ(read_register(REG_DEVID), DEVID_VALUE);
}

struct FailedStartCase {
    const char* what;
    uint8_t aux_control;
    uint8_t address;
};

class FailedStart : public BlockRead, public ::testing::WithParamInterface<FailedStartCase> {};

TEST_P(FailedStart, EndsWithFailedAtOnceAndReadsNothing) {
    write(SMB_OFFSET_AUX_CONTROL, GetParam().aux_control);
    // A mark that a byte from the device would overwrite; finding it unchanged at the end shows
    // that nothing was read.
    write(SMB_OFFSET_BLOCK_DATA, 0x77);
    write(SMB_OFFSET_ADDRESS, GetParam().address);
    write(SMB_OFFSET_DATA1, REG_DEVID);
    write(SMB_OFFSET_CONTROL, START_BLOCK);
    // No time has passed since the start, so the refusal does not wait for the bus.
    EXPECT_EQ(status(), SMB_STATUS_FAILED);
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(status(), SMB_STATUS_FAILED);
    EXPECT_EQ(read(SMB_OFFSET_BLOCK_DATA), 0x77);
}

// The last case has both auxiliary bits off, so its failure comes from the address alone: a block
// read wants the address in its write form, although it reads.
INSTANTIATE_TEST_SUITE_P(BlockRead, FailedStart,
                         ::testing::Values(FailedStartCase{"32-byte buffer on", SMB_AUX_E32B, ADDRESS_BLOCK},
                                           FailedStartCase{"buffer and PEC on", SMB_AUX_E32B | SMB_AUX_PEC,
                                                           ADDRESS_BLOCK},
                                           FailedStartCase{"read address", 0, ADDRESS_READ}));

TEST_F(BlockRead, PecAloneDoesNotStopItAndTheAuxiliaryControlKeepsTwoBits) {
    // Sets all eight bits, of which two may stay. One of them is the 32-byte buffer, which makes a
    // block read fail, so PEC alone is written before the read.
    write(SMB_OFFSET_AUX_CONTROL, 0xFF);
    EXPECT_EQ(read(SMB_OFFSET_AUX_CONTROL), SMB_AUX_PEC | SMB_AUX_E32B);
    write(SMB_OFFSET_AUX_CONTROL, SMB_AUX_PEC);
    EXPECT_EQ(read_block(REG_DEVID, 1), std::vector<uint8_t>{DEVID_VALUE});
    EXPECT_EQ(status(), 0);
}

// A moment for the kill and the status it must leave. BYTE_DONE appears in it only if a byte was
// already standing.
struct KillCase {
    const char* when;
    int64_t after_ns;  // from the start
    uint8_t status_after;
};

class KillBlock : public BlockRead, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillBlock, EndsItWithFailedAndTheHostIdle) {
    start_block(REG_DEVID);
    clock.advance_ns(GetParam().after_ns);
    write(SMB_OFFSET_CONTROL, SMB_CONTROL_KILL);
    EXPECT_EQ(status(), GetParam().status_after);
    // The second look shows that the killed transfer does not go on: no further byte and no DONE.
    clock.advance_s(1);
    EXPECT_EQ(status(), GetParam().status_after);
}

// The second and third cases lie one nanosecond apart, on either side of the moment the first byte
// arrives.
INSTANTIATE_TEST_SUITE_P(BlockRead, KillBlock,
                         ::testing::Values(KillCase{"in the address phase", ADDRESS_PHASE_NS - 1, SMB_STATUS_FAILED},
                                           KillCase{"with the first byte on the wire", ADDRESS_PHASE_NS + BYTE_NS - 1,
                                                    SMB_STATUS_FAILED},
                                           KillCase{"with BYTE_DONE standing", ADDRESS_PHASE_NS + BYTE_NS,
                                                    SMB_STATUS_FAILED | SMB_STATUS_BYTE_DONE}));

struct FaultCase {
    const char* settings;
    uint8_t first;
    uint8_t after_address_phase;  // status one step after the address phase
    uint8_t final_status;         // after the bytes were taken; only when they come
};

class BlockFault : public BlockRead, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BlockFault, MeetsTheFaultAsDocumented) {
    const FaultCase& c = GetParam();
    configure(c.settings);
    start_block(c.first);
    clock.advance_ns(ADDRESS_PHASE_NS - 1);
    EXPECT_EQ(status(), SMB_STATUS_BUSY);
    // Lands exactly where the first byte would stand. A refusal must show by now, whichever
    // register causes it.
    clock.advance_ns(BYTE_NS + 1);
    ASSERT_EQ(status(), c.after_address_phase);
    if (c.after_address_phase != (SMB_STATUS_BUSY | SMB_STATUS_BYTE_DONE)) {
        clock.advance_s(10);
        EXPECT_EQ(status(), c.after_address_phase) << "nothing more comes";
        return;
    }
    for (int i = 1; i <= 6; ++i) {
        // The wait for the first byte was part of the step above.
        if (i > 1) {
            clock.advance_ns(BYTE_NS);
        }
        // Only the BYTE_DONE bit is compared here; the full status is checked at the start and at
        // the end.
        ASSERT_EQ(status() & SMB_STATUS_BYTE_DONE, SMB_STATUS_BYTE_DONE) << "byte " << i;
        if (i == 5) {
            write(SMB_OFFSET_CONTROL, BLOCK_LAST_BYTE);
        }
        take_byte();
    }
    clock.advance_ns(STOP_NS);
    EXPECT_EQ(status(), c.final_status);
}

// A refused register matters only if a six-byte read reaches it: from 0x32 that is 0x32 to 0x37,
// so 0x31 and 0x38 change nothing, while from 0x2D the sixth is 0x32. The error comes in place of
// the first byte even when a later one is refused. With both faults set, the bus error wins.
// no_done delivers its bytes but ends with an empty status.
INSTANTIATE_TEST_SUITE_P(BlockRead, BlockFault,
                         ::testing::Values(FaultCase{"", REG_DATAX0, SMB_STATUS_BUSY | SMB_STATUS_BYTE_DONE,
                                                     SMB_STATUS_DONE},
                                           FaultCase{"no_device", REG_DATAX0, SMB_STATUS_DEVICE_ERROR, 0},
                                           FaultCase{"bus_error", REG_DATAX0, SMB_STATUS_BUS_ERROR, 0},
                                           FaultCase{"bus_error;no_device", REG_DATAX0, SMB_STATUS_BUS_ERROR, 0},
                                           FaultCase{"nack_register=0x32", REG_DATAX0, SMB_STATUS_DEVICE_ERROR, 0},
                                           FaultCase{"nack_register=0x37", REG_DATAX0, SMB_STATUS_DEVICE_ERROR, 0},
                                           FaultCase{"nack_register=0x34", REG_DATAX0, SMB_STATUS_DEVICE_ERROR, 0},
                                           FaultCase{"nack_register=0x38", REG_DATAX0,
                                                     SMB_STATUS_BUSY | SMB_STATUS_BYTE_DONE, SMB_STATUS_DONE},
                                           FaultCase{"nack_register=0x31", REG_DATAX0,
                                                     SMB_STATUS_BUSY | SMB_STATUS_BYTE_DONE, SMB_STATUS_DONE},
                                           FaultCase{"nack_register=0x32", 0x2D, SMB_STATUS_DEVICE_ERROR, 0},
                                           FaultCase{"no_done", REG_DATAX0, SMB_STATUS_BUSY | SMB_STATUS_BYTE_DONE, 0},
                                           FaultCase{"never_finish", REG_DATAX0, SMB_STATUS_BUSY, 0},
                                           FaultCase{"stuck_busy", REG_DATAX0, SMB_STATUS_BUSY, 0}));

// Both faults show plain BUSY in the table above; the kill tells them apart, as only a transaction
// that really started can fail.
TEST_F(BlockRead, StuckBusyIgnoresTheStartAndNeverFinishWaitsForTheKill) {
    configure("stuck_busy");
    start_block(REG_DATAX0);
    write(SMB_OFFSET_CONTROL, SMB_CONTROL_KILL);
    EXPECT_EQ(status(), SMB_STATUS_BUSY) << "no transaction to fail: the start was ignored";

    // Drops the first fault and its busy state, so the second start is judged by itself.
    sim.reset();
    configure("never_finish");
    start_block(REG_DATAX0);
    clock.advance_s(60);
    write(SMB_OFFSET_CONTROL, SMB_CONTROL_KILL);
    EXPECT_EQ(status(), SMB_STATUS_FAILED);
}

TEST_F(BlockRead, DeviceErrorLeftSetRefusesTheStart) {
    configure("nack_register=0x32");
    start_block(REG_DATAX0);
    clock.advance_us(WELL_PAST_US);
    ASSERT_EQ(status(), SMB_STATUS_DEVICE_ERROR);
    // DEVID is far from the refused register, so this read would succeed if it ran. The error
    // still showing is the old one: an outcome must be cleared before the next start.
    start_block(REG_DEVID);
    EXPECT_EQ(status(), SMB_STATUS_DEVICE_ERROR) << "never busy";
}

// Under chaos=, a block read of the data registers in each period meets what
// the schedule gives that period: an axis refused fails the whole sample.
TEST_F(BlockRead, ChaosReachesBlockReadsPeriodByPeriod) {
    constexpr int64_t NS_PER_MS = 1000000;
    configure("chaos=2024,1000");
    // Built from the same two numbers as the setting, so the test can work out what each period
    // brings.
    const ChaosSchedule schedule(2024, 1000);
    // Two periods ahead, so the first moment aimed at lies in the future and the clock never has
    // to go back.
    const int64_t first = schedule.period_index(clock.now_ns()) + 2;
    for (int64_t index = first; index < first + 60; ++index) {
        const ChaosPeriod period = schedule.period(index);
        SCOPED_TRACE(std::string(chaos_state_name(period.state)) + " in period " + std::to_string(index));
        // Moves to 100 ms after the period's beginning. The read takes less than 1 ms, so it ends
        // well before the next period can change the fault.
        clock.advance_ns(index * 1000 * NS_PER_MS + 100 * NS_PER_MS - clock.now_ns());
        start_block(REG_DATAX0);
        clock.advance_ns(ADDRESS_PHASE_NS + BYTE_NS);
        const uint8_t seen = status();
        switch (period.state) {
        case ChaosState::Healthy:
        // Looks healthy up to here; the missing DONE shows only after the last byte, in the check
        // below.
        case ChaosState::NoDone:
            EXPECT_EQ(seen, SMB_STATUS_BUSY | SMB_STATUS_BYTE_DONE);
            break;
        case ChaosState::AxisRefused:
        case ChaosState::NoDevice:
            EXPECT_EQ(seen, SMB_STATUS_DEVICE_ERROR);
            break;
        case ChaosState::BusError:
            EXPECT_EQ(seen, SMB_STATUS_BUS_ERROR);
            break;
        case ChaosState::StuckBusy:
            EXPECT_EQ(seen, SMB_STATUS_BUSY);
            break;
        }
        if ((seen & SMB_STATUS_BYTE_DONE) != 0) {
            for (int i = 1; i <= 6; ++i) {
                if (i == 5) {
                    write(SMB_OFFSET_CONTROL, BLOCK_LAST_BYTE);
                }
                take_byte();
                // Brings the next byte and, after the sixth, covers the shorter stop time, so the
                // outcome stands when the loop ends.
                clock.advance_ns(BYTE_NS);
            }
            EXPECT_EQ(status(), period.state == ChaosState::NoDone ? 0 : SMB_STATUS_DONE);
        }
        // Clears whatever this period left, since an error still set would refuse the next
        // period's start.
        write(SMB_OFFSET_STATUS, SMB_STATUS_WRITE_CLEAR);
    }
}

// Another master takes the bus only once the driver has cleared the outcome
// of the whole block read; taking a byte is not that.
TEST_F(BlockRead, IsOneTransactionForBusHeld) {
    constexpr int64_t NS_PER_MS = 1000000;
    configure("bus_held=1:50");
    start_block(REG_DEVID);
    clock.advance_us(WELL_PAST_US);
    // Set while byte 1 stands, so the read has two bytes and a clear in its middle to test.
    write(SMB_OFFSET_CONTROL, BLOCK_LAST_BYTE);
    take_byte();
    // Most of the 50 ms hold. If it had begun with the first byte's clear, it would be over long
    // before the check near the end.
    clock.advance_ns(40 * NS_PER_MS);
    take_byte();
    clock.advance_us(WELL_PAST_US);
    ASSERT_EQ(status(), SMB_STATUS_DONE);
    write(SMB_OFFSET_STATUS, SMB_STATUS_DONE);
    // The hold must last to its final nanosecond, counted from the clear of DONE just above.
    clock.advance_ns(50 * NS_PER_MS - 1);
    EXPECT_EQ(status(), SMB_STATUS_BUSY) << "held from the clear of done, not of the first byte";
    clock.advance_ns(1);
    EXPECT_EQ(status(), 0);
}

TEST_F(BlockRead, EepromBytesFollowOneAnotherAndWrap) {
    // The slave address moves up one bit and leaves the lowest at 0, the form a block read needs.
    constexpr uint8_t EEPROM_BLOCK = EEPROM_SLAVE << 1;
    write(SMB_OFFSET_ADDRESS, EEPROM_BLOCK);
    // Two below the end of the 256 bytes, so the three bytes are 0xFE, 0xFF and, after the wrap,
    // 0x00.
    write(SMB_OFFSET_DATA1, 0xFE);
    write(SMB_OFFSET_CONTROL, START_BLOCK);
    std::vector<uint8_t> bytes;
    for (int i = 1; i <= 3; ++i) {
        clock.advance_us(WELL_PAST_US);
        bytes.push_back(read(SMB_OFFSET_BLOCK_DATA));
        if (i == 2) {
            write(SMB_OFFSET_CONTROL, BLOCK_LAST_BYTE);
        }
        take_byte();
    }
    clock.advance_us(WELL_PAST_US);
    EXPECT_EQ(status(), SMB_STATUS_DONE);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{EepromModel::power_on_byte(0xFE), EepromModel::power_on_byte(0xFF),
                                           EepromModel::power_on_byte(0x00)}));
}

// At 3200 Hz a sample lasts 312.5 us, a block read of six bytes 840 us and
// three word reads 1440 us: only the block read gives one sample's three axes.
TEST_F(BlockRead, GivesOneSampleWhereThreeWordReadsMixThem) {
    // Each code above 0x0A doubles the rate: five steps from 100 Hz give 3200 Hz.
    measure_sequence(0x0F);
    clock.advance_s(1);
    int mixed = 0;
    for (int i = 0; i < 50; ++i) {
        const int64_t at_start = shown_sample();
        ASSERT_GE(at_start, 0);
        // All six bytes must belong to the sample that stood when the read began, although 840 us
        // / 312.5 us means at least two newer ones arrive before it ends.
        EXPECT_EQ(sequence_number(read_block(REG_DATAX0, 6)), at_start) << "the sample standing at the start";
        EXPECT_GT(shown_sample(), at_start) << "newer samples came meanwhile";

        // Separate statements fix the order of the reads. Each takes 480 us, longer than a sample
        // lasts, so the next axis comes from a newer sample.
        const uint16_t x = word_read(REG_DATAX0);
        const uint16_t y = word_read(REG_DATAX0 + 2);
        const uint16_t z = word_read(REG_DATAX0 + 4);
        // A negative number says that the three axes do not belong to one sample; the comparison
        // adds 1 for each such set.
        mixed += sequence_number(x, y, z) < 0;
    }
    EXPECT_EQ(mixed, 50) << "the positive control: word reads this slow always mix";
}

}  // namespace
}  // namespace halvik::sim::testing
