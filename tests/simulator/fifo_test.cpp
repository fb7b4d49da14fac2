// The accelerometer's FIFO: its modes, what it loses and counts as lost, the
// entry each read transaction takes when it ends, and the interrupt flags.
#include "sim_test_support.h"

#include <functional>
#include <string>
#include <vector>

namespace halvik::sim::testing {
namespace {

constexpr int64_t BYTE_WRITE_NS = 290000;
constexpr int64_t BYTE_READ_NS = 390000;
// One second divided by the rate: 1000000000 / 3200 = 312500 ns, and 1250000 ns for 800 Hz.
constexpr int64_t PERIOD_3200_HZ = 312500;
constexpr int64_t PERIOD_800_HZ = 1250000;

// The mode sits in the top two bits of FIFO_CTL, which leaves the low five for the watermark:
// STREAM | 16 is 0x90.
constexpr uint8_t BYPASS = 0x00;
constexpr uint8_t FIFO = 0x40;
constexpr uint8_t STREAM = 0x80;
constexpr uint8_t TRIGGER = 0xC0;

// The using lines make these members public because the pop cases work from outside the class, in
// free functions and lambdas that get a Fifo reference.
class Fifo : public SimulatorTest {
public:
    using SimulatorTest::clock;
    using SimulatorTest::read_block;
    using SimulatorTest::read_sample;
    using SimulatorTest::write;

    // In sequence mode a sample carries its own number, so a lost, repeated or reordered one shows
    // as a break in the count.
    void SetUp() override { configure("sequence"); }

    // Bus transactions given exactly their bus time.
    int64_t write_now(uint8_t reg, uint8_t value) {
        // The clock moves by exactly the write's bus time, so the time returned is the moment the
        // write ended, from which callers count sample times.
        start_byte_write(reg, value);
        clock.advance_ns(BYTE_WRITE_NS);
        write(SMB_OFFSET_STATUS, SMB_STATUS_DONE);
        return clock.now_ns();
    }
    uint8_t byte_read(uint8_t reg) {
        start_byte_read(reg);
        clock.advance_ns(BYTE_READ_NS);
        const uint8_t value = read(SMB_OFFSET_DATA0);
        write(SMB_OFFSET_STATUS, SMB_STATUS_WRITE_CLEAR);
        return value;
    }
    // Measuring in sequence mode at the rate code with FIFO_CTL as given.
    int64_t start_measuring(uint8_t rate_code, uint8_t fifo_ctl) {
        // Rate and mode are set before measuring begins. Sample 0 is made as the last write ends,
        // so sample k falls at the returned time plus k periods.
        write_now(REG_BW_RATE, rate_code);
        write_now(REG_FIFO_CTL, fifo_ctl);
        return write_now(REG_POWER_CTL, POWER_CTL_MEASURE);
    }
    // Takes an absolute time, since bus transactions move the clock too. It fails if they have
    // already run past the moment asked for.
    void at(int64_t ns) {
        ASSERT_GE(ns, clock.now_ns());
        clock.advance_ns(ns - clock.now_ns());
    }
    int entries() { return sim.peek_register(REG_FIFO_STATUS); }
    uint8_t interrupts() { return sim.peek_register(REG_INT_SOURCE); }

    // As the library drains it: FIFO_STATUS, then one block read per entry.
    std::vector<int64_t> drain() {
        // The count is read once, so samples that arrive meanwhile wait for the next drain. All
        // six bytes must come in one block read, because each read transaction that ends takes an
        // entry: three word reads would use up three.
        std::vector<int64_t> numbers;
        for (int n = byte_read(REG_FIFO_STATUS) & 0x3F; n > 0; --n) {
            numbers.push_back(sequence_number(read_block(REG_DATAX0, 6)));
        }
        return numbers;
    }
};

// Outside bypass, entries plus dropped equals made, as in 32 + 8 = 40.
struct ModeCase {
    const char* what;
    uint8_t fifo_ctl;
    int64_t made;
    int entries;
    int64_t shown;  // the sample the data registers show
    uint32_t dropped;
    bool overrun;
};

class FifoMode : public Fifo, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FifoMode, KeepsWhatItsModeKeeps) {
    const ModeCase& c = GetParam();
    const int64_t start = start_measuring(0x0F, c.fifo_ctl);
    // Stops half a period after the last sample wanted, clear of the edge where one more would be
    // made: for 40 samples, 39.5 periods after the start.
    at(start + (c.made - 1) * PERIOD_3200_HZ + PERIOD_3200_HZ / 2);
    EXPECT_EQ(entries(), c.entries);
    EXPECT_EQ(shown_sample(), c.shown);
    EXPECT_EQ(sim.fifo_dropped(), c.dropped);
    EXPECT_EQ((interrupts() & INT_OVERRUN) != 0, c.overrun);
}

// Of 40 samples, FIFO mode keeps 0 to 31 and stream mode 8 to 39. Both drop 8, so only the sample
// shown tells them apart. Overrun comes with the first loss, not with the 32nd entry.
INSTANTIATE_TEST_SUITE_P(Fifo, FifoMode,
                         ::testing::Values(ModeCase{"fifo, not full", FIFO, 20, 20, 0, 0, false},
                                           ModeCase{"fifo, just full", FIFO, 32, 32, 0, 0, false},
                                           ModeCase{"fifo, new ones dropped", FIFO, 40, 32, 0, 8, true},
                                           ModeCase{"stream, not full", STREAM, 20, 20, 0, 0, false},
                                           ModeCase{"stream, oldest pushed out", STREAM, 40, 32, 8, 8, true},
                                           ModeCase{"trigger as stream", TRIGGER, 40, 32, 8, 8, true},
                                           ModeCase{"stream, long unread", STREAM, 1000000, 32, 999968, 999968, true},
                                           ModeCase{"fifo, long unread", FIFO, 1000000, 32, 0, 999968, true},
                                           ModeCase{"bypass shows the latest", BYPASS, 40, 0, 39, 0, true}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "fifo, not full" becomes "fifo__not_full".
                             std::string name = info.param.what;
                             for (char& c : name) {
                                 c = (c == ' ' || c == ',') ? '_' : c;
                             }
                             return name;
                         });

// A drain every 15 ms at 800 Hz keeps up: every sample once, in order.
TEST_F(Fifo, DrainingGivesEverySampleOnceInOrder) {
    const int64_t start = start_measuring(0x0D, STREAM | 16);
    std::vector<int64_t> numbers;
    // 15 ms brings 12 samples, well under the 32 entries, and reading them takes about 10.5 ms, so
    // a drain is over before the next is due.
    for (int64_t next = start; next < start + 2000000000; next += 15000000) {
        at(next);
        for (int64_t number : drain()) {
            numbers.push_back(number);
        }
    }
    // Two seconds give about 1600 samples; the lower bound keeps the loop below from passing on a
    // nearly empty list.
    ASSERT_GT(numbers.size(), 1500u);
    for (size_t i = 0; i < numbers.size(); ++i) {
        ASSERT_EQ(numbers[i], static_cast<int64_t>(i));
    }
    EXPECT_EQ(sim.fifo_dropped(), 0u);
}

// Held back 100 ms at 800 Hz, a stream FIFO loses its oldest: the next drain
// starts exactly as many samples on as were dropped.
TEST_F(Fifo, ADrainHeldBackLosesExactlyWhatIsCountedAsDropped) {
    const int64_t start = start_measuring(0x0D, STREAM);
    at(start + 20 * PERIOD_800_HZ + PERIOD_800_HZ / 2);
    const std::vector<int64_t> first = drain();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), static_cast<int64_t>(first.size()) - 1);
    EXPECT_EQ(sim.fifo_dropped(), 0u);

    // 100 ms brings 80 more samples, on top of those made during the first drain, so far more than
    // 32 are waiting.
    at(clock.now_ns() + 100000000);
    EXPECT_EQ(entries(), 32);
    EXPECT_GT(sim.fifo_dropped(), 40u);
    const std::vector<int64_t> second = drain();
    ASSERT_GE(second.size(), 32u);
    // If the first drain ended on sample 20 and 62 were dropped, this one must start at 20 + 1 +
    // 62 = 83. The count is read after the drain, which works because a block read is shorter than
    // the 1.25 ms between samples.
    EXPECT_EQ(second.front(), first.back() + 1 + sim.fifo_dropped());
    for (size_t i = 1; i < second.size(); ++i) {
        EXPECT_EQ(second[i], second[i - 1] + 1);
    }
}

// Samples come every 312.5 us and a block read takes 840 us: while the oldest
// entry of a full stream FIFO is read, three new ones push out three old ones.
TEST_F(Fifo, AnEntryPushedOutWhileBeingReadCountsAsReadNotAsLost) {
    const int64_t start = start_measuring(0x0F, STREAM);
    // One microsecond before sample 40, the FIFO holds 8 to 39. Samples 40, 41 and 42 then arrive
    // 1, 313.5 and 626 us into the 840 us read and push out 8, 9 and 10. Sample 8 counts as read,
    // so two are lost, and the next read gives 11, with no further entry taken for the first.
    at(start + 40 * PERIOD_3200_HZ - 1000);
    ASSERT_EQ(shown_sample(), 8);
    const uint32_t before = sim.fifo_dropped();
    EXPECT_EQ(sequence_number(read_block(REG_DATAX0, 6)), 8);
    EXPECT_EQ(sim.fifo_dropped(), before + 2);
    EXPECT_EQ(sequence_number(read_block(REG_DATAX0, 6)), 11);
}

TEST_F(Fifo, WritingBypassEmptiesItWithoutCountingALoss) {
    const int64_t start = start_measuring(0x0F, STREAM);
    at(start + 19 * PERIOD_3200_HZ);
    ASSERT_EQ(entries(), 20);
    // The write takes 290 us, less than one period, so sample 20 is not yet made when bypass
    // empties the FIFO and the latest is still 19.
    const int64_t bypassed = write_now(REG_FIFO_CTL, BYPASS);
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(sim.fifo_dropped(), 0u);
    const int64_t latest = shown_sample();

    write_now(REG_FIFO_CTL, STREAM);
    // Sample 20 falls before the stream write lands and is not kept; 21, 22 and 23 come after it
    // and make the three entries.
    at(bypassed + 3 * PERIOD_3200_HZ + PERIOD_3200_HZ);
    EXPECT_GE(entries(), 3);
    EXPECT_GT(shown_sample(), latest) << "only samples made after the stream write";
}

// Each read transaction of the accelerometer takes the oldest entry when it
// ends, whatever its protocol, once it has sent a data register.
struct PopCase {
    const char* what;
    const char* settings;
    // Takes the fixture as an argument because the cases are built before any test object exists.
    std::function<void(Fifo&)> transaction;
    int entries_after;  // of 10
};

class FifoPop : public Fifo, public ::testing::WithParamInterface<PopCase> {};

TEST_P(FifoPop, TakesAnEntryOnlyForAReadOfTheDataRegisters) {
    const int64_t start = start_measuring(0x0F, FIFO);
    at(start + 9 * PERIOD_3200_HZ);
    // Standby lands 290 us after sample 9, before sample 10 is due at 312.5 us.
    write_now(REG_POWER_CTL, 0);  // keeps the 10 entries as they are
    ASSERT_EQ(entries(), 10);
    // The fault is set only now, since it could otherwise fail the writes that fill the FIFO.
    // Configuring leaves the entries in place.
    configure(GetParam().settings);
    GetParam().transaction(*this);
    write(SMB_OFFSET_STATUS, SMB_STATUS_WRITE_CLEAR);
    EXPECT_EQ(entries(), GetParam().entries_after);
    EXPECT_EQ(shown_sample(), 10 - GetParam().entries_after) << "the oldest entry left";
}

void block(Fifo& f, uint8_t first, int count) {
    f.read_block(first, count);
}

// Starts the block by hand, as read_block would run it to the end, and kills it after_ns after the
// start. Once a data register has been sent, even a killed read takes its entry.
void killed_block(Fifo& f, int64_t after_ns) {
    f.write(SMB_OFFSET_ADDRESS, ADDRESS_BLOCK);
    f.write(SMB_OFFSET_DATA1, REG_DATAX0);
    f.write(SMB_OFFSET_CONTROL, START_BLOCK);
    f.clock.advance_ns(after_ns);
    f.write(SMB_OFFSET_CONTROL, SMB_CONTROL_KILL);
}

// The edges matter here: from INT_SOURCE at 0x30, three bytes reach DATAX0 at 0x32 and two do not.
// A read without the done flag still takes an entry, while a refused block takes none, even with
// the refused register 0x35 in its middle.
INSTANTIATE_TEST_SUITE_P(
    Fifo, FifoPop,
    ::testing::Values(
        PopCase{"byte read of DATAX0", "", [](Fifo& f) { f.byte_read(REG_DATAX0); }, 9},
        PopCase{"byte read of DATAZ1", "", [](Fifo& f) { f.byte_read(REG_DATAZ1); }, 9},
        PopCase{"word read of DATAZ0", "", [](Fifo& f) { f.read_sample(REG_DATAX0 + 4); }, 9},
        PopCase{"word read of DATA_FORMAT and DATAX0", "", [](Fifo& f) { f.read_sample(REG_DATA_FORMAT); }, 9},
        PopCase{"block read of the sample", "", [](Fifo& f) { block(f, REG_DATAX0, 6); }, 9},
        PopCase{"block read reaching DATAX0", "", [](Fifo& f) { block(f, REG_INT_SOURCE, 3); }, 9},
        PopCase{"block read short of DATAX0", "", [](Fifo& f) { block(f, REG_INT_SOURCE, 2); }, 10},
        PopCase{"byte read of FIFO_STATUS", "", [](Fifo& f) { f.byte_read(REG_FIFO_STATUS); }, 10},
        PopCase{"byte read of DATA_FORMAT", "", [](Fifo& f) { f.byte_read(REG_DATA_FORMAT); }, 10},
        PopCase{"byte write to DATAX0", "", [](Fifo& f) { f.write_now(REG_DATAX0, 1); }, 10},
        PopCase{"refused byte read", "nack_register=0x32", [](Fifo& f) { f.byte_read(REG_DATAX0); }, 10},
        PopCase{"refused block read", "nack_register=0x35", [](Fifo& f) { block(f, REG_DATAX0, 6); }, 10},
        PopCase{"byte read on a bus error", "bus_error", [](Fifo& f) { f.byte_read(REG_DATAX0); }, 10},
        PopCase{"byte read without done", "no_done", [](Fifo& f) { f.byte_read(REG_DATAX0); }, 9},
        PopCase{"block read without done", "no_done", [](Fifo& f) { block(f, REG_DATAX0, 6); }, 9},
        PopCase{"block read killed after a byte", "", [](Fifo& f) { killed_block(f, ADDRESS_PHASE_NS + BYTE_NS); }, 9},
        PopCase{"block read killed in its address phase", "", [](Fifo& f) { killed_block(f, ADDRESS_PHASE_NS - 1); },
                10}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            c = c == ' ' ? '_' : c;
        }
        return name;
    });

TEST_F(Fifo, AnEntryGoesWhenTheReadEndsNotWhileItRuns) {
    const int64_t start = start_measuring(0x0F, FIFO);
    at(start + 9 * PERIOD_3200_HZ);
    write_now(REG_POWER_CTL, 0);
    write(SMB_OFFSET_ADDRESS, ADDRESS_BLOCK);
    write(SMB_OFFSET_DATA1, REG_DATAX0);
    write(SMB_OFFSET_CONTROL, START_BLOCK);
    for (int i = 1; i <= 6; ++i) {
        clock.advance_us(WELL_PAST_US);
        EXPECT_EQ(entries(), 10) << "byte " << i;
        // The last-byte bit must be set before byte 5 is acknowledged, because clearing its
        // byte-done flag lets byte 6 go out.
        if (i == 5) {
            write(SMB_OFFSET_CONTROL, BLOCK_LAST_BYTE);
        }
        write(SMB_OFFSET_STATUS, SMB_STATUS_BYTE_DONE);
    }
    EXPECT_EQ(entries(), 10) << "the stop is still on the wire";
    clock.advance_ns(STOP_NS);
    EXPECT_EQ(status(), SMB_STATUS_DONE);
    EXPECT_EQ(entries(), 9);
}

TEST_F(Fifo, InterruptFlagsFollowTheStreamFifo) {
    EXPECT_EQ(interrupts(), INT_WATERMARK) << "power-on: an empty FIFO meets a watermark of 0";
    const int64_t start = start_measuring(0x0F, STREAM | 16);
    EXPECT_EQ(interrupts(), INT_DATA_READY) << "sample 0 as measuring starts";
    // Samples 0 to 14 make 15 entries, one short of the watermark of 16; the next sample reaches
    // it. At 32 periods the 33rd sample pushes one out and sets overrun.
    at(start + 14 * PERIOD_3200_HZ);
    EXPECT_EQ(interrupts(), INT_DATA_READY);
    at(start + 15 * PERIOD_3200_HZ);
    EXPECT_EQ(interrupts(), INT_DATA_READY | INT_WATERMARK);
    at(start + 32 * PERIOD_3200_HZ);
    EXPECT_EQ(interrupts(), INT_DATA_READY | INT_WATERMARK | INT_OVERRUN);
    // Standby stops new samples, so the 32 reads that follow empty the FIFO. With a watermark of
    // 16, the empty FIFO then sets no flag, unlike at power-on.
    write_now(REG_POWER_CTL, 0);
    read_block(REG_DATAX0, 6);
    EXPECT_EQ(interrupts(), INT_DATA_READY | INT_WATERMARK) << "a read of the data clears overrun";
    for (int i = 0; i < 31; ++i) {
        read_block(REG_DATAX0, 6);
    }
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(interrupts(), 0);
}

TEST_F(Fifo, InterruptFlagsInBypassFollowTheReadsOfTheData) {
    EXPECT_EQ(interrupts(), INT_WATERMARK);
    start_measuring(0x0F, BYPASS);
    EXPECT_EQ(interrupts(), INT_DATA_READY | INT_WATERMARK);
    write_now(REG_POWER_CTL, 0);
    read_block(REG_DATAX0, 6);
    EXPECT_EQ(interrupts(), INT_WATERMARK);
    const int64_t restarted = write_now(REG_POWER_CTL, POWER_CTL_MEASURE);
    // Restarting makes one sample at once and a second a period later, which replaces the first
    // before anything has read it.
    at(restarted + PERIOD_3200_HZ);
    EXPECT_EQ(interrupts(), INT_DATA_READY | INT_WATERMARK | INT_OVERRUN) << "a sample replaced unread";
}

TEST_F(Fifo, ResetEmptiesItAndZeroesTheLossCount) {
    const int64_t start = start_measuring(0x0F, FIFO);
    // Sample 39 is the 40th, so 32 are held and 8 lost: both counts are above zero before the
    // reset.
    at(start + 39 * PERIOD_3200_HZ);
    ASSERT_EQ(sim.fifo_dropped(), 8u);
    sim.reset();
    EXPECT_EQ(sim.fifo_dropped(), 0u);
    EXPECT_EQ(entries(), 0);
}

}  // namespace
}  // namespace halvik::sim::testing
