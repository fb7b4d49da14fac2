// The two polling waits: their time limits, their order of tests and the
// clock's wrap-around, on a scripted status port and clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_ports.h"
#include "scripted_host.h"
#include "smbus_host.h"

using namespace halvik;
using namespace halvik_test;

namespace {

// One run of the idle wait. The time test follows each status read and comes before the busy test,
// so a clock value is needed for the start and one for each status read.
struct Idle_Case {
    const char *name;
    std::vector<uint32_t> clock;  // start, then one reading after each status read
    std::vector<uint16_t> status;
    // Expected return value: true for idle, false for a time-out.
    bool idle;
    int status_reads;
};

class Idle_Wait : public ::testing::TestWithParam<Idle_Case> {};

TEST_P(Idle_Wait, EndsAsTheClockAndStatusSay)
{
    const Idle_Case &c = GetParam();
    Scripted_Host host;
    host.Script_Clock(c.clock);
    host.Script_Status(c.status);
    // A value that occurs in none of the scripts, so the comparison below proves that the wait
    // stored a status.
    uint16_t status = 0xAA;
    EXPECT_EQ(Wait_Host_Idle(host, IDLE_LIMIT_MS, status), c.idle);
    EXPECT_EQ(host.Status_Reads(), c.status_reads);
    // The output is the status read last, also after a time-out. If the wait polls more often than
    // the script has entries, the last entry repeats.
    EXPECT_EQ(status, c.status.size() >= size_t(c.status_reads) ? c.status[c.status_reads - 1] : c.status.back());
    EXPECT_TRUE(host.Writes().empty());
}

// The limit is 1000 ms and is itself too late: 1499 - 500 = 999 passes, while 1500 - 500 = 1000
// fails although the status read just before was idle. Only bit 0x01 means busy, so 0x1E is idle
// and 0x03 is not.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Idle_Wait,
    ::testing::Values(
        Idle_Case{"IdleAtOnce", {500, 500}, {0x00}, true, 1},
        Idle_Case{"IdleJustBeforeTheLimit", {500, 500, 1499}, {0x01, 0x00}, true, 2},
        Idle_Case{"IdleStatusAtTheLimitTimesOut", {500, 500, 1500}, {0x01, 0x00}, false, 2},
        Idle_Case{"BusyStatusAtTheLimitTimesOut", {500, 500, 1500}, {0x01, 0x01}, false, 2},
        Idle_Case{"FirstPassTimesOutWhenTheClockJumped", {500, 1500}, {0x00}, false, 1},
        Idle_Case{"OtherFlagsDoNotMeanBusy", {0, 1}, {0x1E}, true, 1},
        Idle_Case{"PollsUntilIdle", {0, 1, 2, 3, 4}, {0x01, 0x01, 0x01, 0x03, 0x02}, true, 5}),
    [](const ::testing::TestParamInfo<Idle_Case> &info) { return std::string(info.param.name); });

// With a single scripted reading the clock then advances 1 ms per call. Pass n sees 7000 + n and
// the wait ends at n equal to the limit, hence as many status reads as milliseconds.
TEST(Idle_Wait_Clock, StuckBusyGivesUpWhenTheLimitIsReached)
{
    Scripted_Host host;
    host.Script_Clock({7000});
    host.Script_Status({0x01});
    uint16_t status;
    EXPECT_FALSE(Wait_Host_Idle(host, XFER_LIMIT_MS, status));
    EXPECT_EQ(host.Last_Clock(), 7000u + XFER_LIMIT_MS);
    EXPECT_EQ(host.Status_Reads(), int(XFER_LIMIT_MS));
}

// Elapsed time has to be the unsigned difference now - start, which is right modulo 2^32. From
// 0xFFFFFED3 the limit of 1000 ms ends at 699; comparing now with start + limit directly would
// give up on the first pass.
TEST(Idle_Wait_Clock, MeasuresItsLimitAcrossTheWrapAround)
{
    const uint32_t start = 0xFFFFFFFFu - 300;  // wraps 301 ms into the wait
    Scripted_Host host;
    host.Script_Clock({start});
    host.Script_Status({0x01});
    uint16_t status;
    EXPECT_FALSE(Wait_Host_Idle(host, IDLE_LIMIT_MS, status));
    EXPECT_EQ(host.Last_Clock(), start + IDLE_LIMIT_MS);
    EXPECT_EQ(host.Status_Reads(), int(IDLE_LIMIT_MS));
}

// 256 ms remain before the wrap and 0x2E6 is 742, so 998 ms have passed at the second reading:
// still inside the limit, and the idle status counts.
TEST(Idle_Wait_Clock, IdleHostAfterTheWrapAroundIsSeen)
{
    Scripted_Host host;
    host.Script_Clock({0xFFFFFF00u, 0xFFFFFF00u, 0x000002E6u});  // 998 ms later
    host.Script_Status({0x01, 0x00});
    uint16_t status;
    EXPECT_TRUE(Wait_Host_Idle(host, IDLE_LIMIT_MS, status));
}

TEST(Idle_Wait_Skipped, SkippedReadOnTheFirstPassCountsAsIdle)
{
    Scripted_Host host;
    host.Skip_Reads();
    // Starts as busy, so the result depends on the wait replacing it with 0 when the read is
    // skipped.
    uint16_t status = 0x01;
    EXPECT_TRUE(Wait_Host_Idle(host, IDLE_LIMIT_MS, status));
    EXPECT_EQ(status, 0);
}

// One run of the done wait. Here the flag is tested before the time, so the clock needs a reading
// for the start and one for each status that lacks done.
struct Done_Case {
    const char *name;
    std::vector<uint32_t> clock;
    std::vector<uint16_t> status;
    bool done;
    int status_reads;
};

class Done_Wait : public ::testing::TestWithParam<Done_Case> {};

TEST_P(Done_Wait, AcknowledgesTheDoneFlagOrGivesUpAfterMoreThanTheLimit)
{
    const Done_Case &c = GetParam();
    Scripted_Host host;
    host.Script_Clock(c.clock);
    host.Script_Status(c.status);
    EXPECT_EQ(Wait_Host_Done(host), c.done);
    EXPECT_EQ(host.Status_Reads(), c.status_reads);
    // Success writes 0x02 alone, even when the status was 0x1E, so error flags are not wiped along
    // with done. A time-out writes nothing.
    if (c.done)
        EXPECT_EQ(host.Writes(), std::vector<Port_Access>{Write(SMB_STATUS, 0x02)});
    else
        EXPECT_TRUE(host.Writes().empty());
}

// This limit is inclusive, unlike that of the idle wait: at 1100 - 100 = 1000 ms it polls once
// more, and at 1001 ms it gives up. A done flag in the first status wins even if the clock has
// since jumped to 5000.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Done_Wait,
    ::testing::Values(
        Done_Case{"DoneAtOnce", {100}, {0x02}, true, 1},
        Done_Case{"DoneAmongOtherFlagsClearsOnlyDone", {100}, {0x1E}, true, 1},
        Done_Case{"StillPollsAtExactlyTheLimit", {100, 1100}, {0x00, 0x02}, true, 2},
        Done_Case{"GivesUpOnceMoreThanTheLimitPassed", {100, 1101}, {0x00, 0x02}, false, 1},
        Done_Case{"DoneBeatsTheTimeTest", {100, 5000}, {0x02}, true, 1},
        Done_Case{"BusyIsNotDone", {100, 600, 1101}, {0x01}, false, 2}),
    [](const ::testing::TestParamInfo<Done_Case> &info) { return std::string(info.param.name); });

// Giving up takes more than the limit, so the wait ends at 40 + 1001 = 1041 after 1001 status
// reads, one more than an idle wait of the same length would make.
TEST(Done_Wait_Clock, NeverDoneRunsOutJustPastTheLimit)
{
    Scripted_Host host;
    host.Script_Clock({40});
    host.Script_Status({0x00});
    EXPECT_FALSE(Wait_Host_Done(host));
    EXPECT_EQ(host.Last_Clock(), 40u + DONE_LIMIT_MS + 1);
    EXPECT_EQ(host.Status_Reads(), int(DONE_LIMIT_MS) + 1);
}

TEST(Done_Wait_Clock, MeasuresItsLimitAcrossTheWrapAround)
{
    // Wraps 11 ms into the wait, so the final reading is 1001 - 11 = 990.
    const uint32_t start = 0xFFFFFFFFu - 10;
    Scripted_Host host;
    host.Script_Clock({start});
    host.Script_Status({0x00});
    EXPECT_FALSE(Wait_Host_Done(host));
    EXPECT_EQ(host.Last_Clock(), start + DONE_LIMIT_MS + 1);
}

// A skipped read gives 0, which means idle to the other wait but not done to this one. It
// therefore polls until the clock ends it, with no access in the log.
TEST(Done_Wait_Skipped, SkippedReadsRunOutTheLimitWithoutWriting)
{
    Scripted_Host host;
    host.Skip_Reads();
    EXPECT_FALSE(Wait_Host_Done(host));
    EXPECT_TRUE(host.Accesses().empty());
}

}  // namespace
