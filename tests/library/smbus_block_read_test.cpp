// The I2C block read on a scripted host: the exact byte-by-byte handshake,
// where LAST_BYTE goes, the flags and buffer mode it finds, errors at any
// byte, and the one time limit with its kill.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "Halvik_Gsensor.h"
#include "expected_ports.h"
#include "scripted_host.h"
#include "smbus_block_read.h"

using namespace halvik;
using namespace halvik_test;

namespace {

using Accesses = std::vector<Port_Access>;

constexpr uint16_t BYTE_READY = 0x81;  // busy, with a byte waiting to be taken
constexpr uint16_t IDLE_DONE = 0x02;
// Fills the caller's buffer before a read. Block_Bytes yields 0xB0 to 0xCF for up to 32 bytes, so
// no scripted byte can be mistaken for it.
constexpr uint8_t UNTOUCHED = 0xA5;

// Idle before the start, n bytes, then idle with the done flag.
std::vector<uint16_t> Clean_Status(int n)
{
    // Clean_Status(6) holds eight values, and the host repeats the last one. That repeat is needed
    // because a good transfer reads the final status twice, once to see the host idle and once
    // more before clearing the flag.
    std::vector<uint16_t> status{0x00};
    status.insert(status.end(), n, BYTE_READY);
    status.push_back(IDLE_DONE);
    return status;
}

std::vector<uint16_t> Block_Bytes(int n)
{
    // Every byte has its own value, so a lost, repeated or swapped byte shows up in a comparison
    // by position.
    std::vector<uint16_t> bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(static_cast<uint16_t>(0xB0 + i));
    return bytes;
}

// The buffer is longer than the 32 bytes a block may have, so even after the longest read there is
// a byte behind the block that can show an overrun.
struct Outcome {
    int32_t result;
    std::array<uint8_t, 40> data;
};

Outcome Run_Block_Read(Scripted_Host &host, uint8_t length, uint8_t first_reg = 0x32)
{
    Outcome outcome{};
    outcome.data.fill(UNTOUCHED);
    outcome.result = Smb_Read_I2c_Block(host, first_reg, outcome.data.data(), length);
    return outcome;
}

// Holds only if not a single byte reached the caller. The error and timeout tests use it to show
// that bytes already taken from the host are withheld when the transfer fails later.
bool Untouched(const Outcome &outcome)
{
    return std::all_of(outcome.data.begin(), outcome.data.end(), [](uint8_t b) { return b == UNTOUCHED; });
}

// Counts the bytes taken from the host, whether or not they were passed on to the caller, which
// tells how far a failed transfer got.
int Block_Data_Reads(const Scripted_Host &host)
{
    return static_cast<int>(std::count_if(host.Accesses().begin(), host.Accesses().end(), [](const Port_Access &a) {
        return a.kind == Port_Access::READ && a.port == SMB_BLOCK_DATA;
    }));
}

// A status read showed BYTE_DONE and no status write cleared it afterwards:
// the host would hold the bus, and the other sequences never clear it.
bool Byte_Done_Left_Standing(const Accesses &accesses)
{
    // Only accesses with bit 0x80 matter, and the last of them decides. A read of 0x91 followed by
    // a write of 0x90 ends as false; a write of 0x10 in its place would leave the flag standing.
    bool standing = false;
    for (const Port_Access &a : accesses) {
        if (a.port == SMB_STATUS && (a.value & 0x80))
            standing = a.kind == Port_Access::READ;
    }
    return standing;
}

// The writes a killed transfer ends with: kill, kill cleared, every flag cleared.
const Accesses KILL_TAIL{Write(SMB_CONTROL, 0x02), Write(SMB_CONTROL, 0x00), Write(SMB_STATUS, 0x9E)};

bool Ends_With(const Accesses &all, const Accesses &tail)
{
    // The size check must come first: with fewer writes than the tail has, the subtraction would
    // point before the beginning.
    return all.size() >= tail.size() && std::equal(tail.begin(), tail.end(), all.end() - tail.size());
}

// Compares the complete access record, so an extra, missing or reordered access fails. The write
// of 0x38 belongs to the fifth byte: it falls between taking that byte and clearing its flag,
// while the other bytes have only the read and the clear.
TEST(Block_Read_Order, SixBytesTakeTheHandshakeByteByByte)
{
    Scripted_Host host;
    host.Script_Status(Clean_Status(6));
    host.Script_Port(SMB_BLOCK_DATA, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    const Outcome outcome = Run_Block_Read(host, 6);
    EXPECT_EQ(outcome.result, GS_OK);
    // A line for the start and for each byte.
    // clang-format off
    EXPECT_EQ(host.Accesses(), (Accesses{
        Read(SMB_STATUS, 0x00), Read(SMB_AUX_CONTROL, 0x00),
        Write(SMB_ADDRESS, 0x3A), Write(SMB_DATA1, 0x32), Write(SMB_CONTROL, 0x58),
        Read(SMB_STATUS, 0x81), Read(SMB_BLOCK_DATA, 0x11), Write(SMB_STATUS, 0x80),
        Read(SMB_STATUS, 0x81), Read(SMB_BLOCK_DATA, 0x22), Write(SMB_STATUS, 0x80),
        Read(SMB_STATUS, 0x81), Read(SMB_BLOCK_DATA, 0x33), Write(SMB_STATUS, 0x80),
        Read(SMB_STATUS, 0x81), Read(SMB_BLOCK_DATA, 0x44), Write(SMB_STATUS, 0x80),
        Read(SMB_STATUS, 0x81), Read(SMB_BLOCK_DATA, 0x55), Write(SMB_CONTROL, 0x38), Write(SMB_STATUS, 0x80),
        Read(SMB_STATUS, 0x81), Read(SMB_BLOCK_DATA, 0x66), Write(SMB_STATUS, 0x80),
        Read(SMB_STATUS, 0x02), Read(SMB_STATUS, 0x02), Write(SMB_STATUS, 0x02)}));
    // clang-format on
    EXPECT_EQ(std::vector<uint8_t>(outcome.data.begin(), outcome.data.begin() + 7),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, UNTOUCHED}));
}

// With one byte there is no earlier byte at which LAST_BYTE could be raised, so it must already be
// in the start write: 0x78 is the usual 0x58 with the 0x20 bit added, and no separate write of
// 0x38 follows.
TEST(Block_Read_Order, OneByteIsTheLastFromTheStart)
{
    Scripted_Host host;
    host.Script_Status(Clean_Status(1));
    host.Script_Port(SMB_BLOCK_DATA, {0x9C});
    const Outcome outcome = Run_Block_Read(host, 1, 0x39);
    EXPECT_EQ(outcome.result, GS_OK);
    // clang-format off
    EXPECT_EQ(host.Accesses(), (Accesses{
        Read(SMB_STATUS, 0x00), Read(SMB_AUX_CONTROL, 0x00),
        Write(SMB_ADDRESS, 0x3A), Write(SMB_DATA1, 0x39), Write(SMB_CONTROL, 0x78),
        Read(SMB_STATUS, 0x81), Read(SMB_BLOCK_DATA, 0x9C), Write(SMB_STATUS, 0x80),
        Read(SMB_STATUS, 0x02), Read(SMB_STATUS, 0x02), Write(SMB_STATUS, 0x02)}));
    // clang-format on
    EXPECT_EQ(outcome.data[0], 0x9C);
    EXPECT_EQ(outcome.data[1], UNTOUCHED);
}

// LAST_BYTE counts only when it stands at the clear that lets the host
// acknowledge the last byte: after taking byte n-1, before clearing it.
class Block_Read_Last_Byte : public ::testing::TestWithParam<int> {};

// Checks the position of LAST_BYTE by its neighbours in the record. For n = 6 the access before it
// is the read of 0xB4, the fifth byte, and the access after it is the clear of that same byte.
TEST_P(Block_Read_Last_Byte, IsWrittenOnceBetweenTakingAndClearingTheByteBeforeTheLast)
{
    const int n = GetParam();
    Scripted_Host host;
    host.Script_Status(Clean_Status(n));
    host.Script_Port(SMB_BLOCK_DATA, Block_Bytes(n));
    const Outcome outcome = Run_Block_Read(host, static_cast<uint8_t>(n));
    ASSERT_EQ(outcome.result, GS_OK);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(outcome.data[i], 0xB0 + i) << "byte " << i;
    EXPECT_EQ(outcome.data[n], UNTOUCHED);

    const Accesses &accesses = host.Accesses();
    const Port_Access last_byte = Write(SMB_CONTROL, 0x38);
    // The lookups below step one access back and one forward from the match, so the test has to
    // stop here unless the write occurs exactly once.
    ASSERT_EQ(std::count(accesses.begin(), accesses.end(), last_byte), 1);
    const auto at = std::find(accesses.begin(), accesses.end(), last_byte);
    EXPECT_EQ(*(at - 1), Read(SMB_BLOCK_DATA, 0xB0 + n - 2));
    EXPECT_EQ(*(at + 1), Write(SMB_STATUS, 0x80));
    // The byte before the last is taken but not yet cleared at this point, so n - 2 clears precede
    // it: four for n = 6 and none for n = 2.
    EXPECT_EQ(std::count(accesses.begin(), at, Write(SMB_STATUS, 0x80)), n - 2);
    EXPECT_EQ(std::count(accesses.begin(), accesses.end(), Write(SMB_CONTROL, 0x58)), 1);
}

// Two is the shortest block with a byte before the last, and 32 the longest allowed. A length of 1
// would fail here, since it never writes 0x38 on its own.
INSTANTIATE_TEST_SUITE_P(Lengths, Block_Read_Last_Byte, ::testing::Values(2, 3, 6, 32),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::to_string(info.param) + "Bytes";
                         });

struct Leftover_Case {
    const char *name;
    uint16_t status;  // as the idle wait last saw it
    uint16_t aux;
    // Empty when nothing that matters was found, in which case the address must be the first write
    // of all.
    Accesses writes_before_address;
};

// GoogleTest finds this overload by argument type and prints the case name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const Leftover_Case &c, std::ostream *out)
{
    *out << c.name;
}

class Block_Read_Leftovers : public ::testing::TestWithParam<Leftover_Case> {};

TEST_P(Block_Read_Leftovers, AreClearedInOneWriteEachBeforeTheAddress)
{
    const Leftover_Case &c = GetParam();
    Scripted_Host host;
    std::vector<uint16_t> status = Clean_Status(6);
    // Only the status seen before the start is replaced; the six bytes and the clean end stay, so
    // the read must still succeed in spite of the leftovers.
    status.front() = c.status;
    host.Script_Status(status);
    host.Set_Port(SMB_AUX_CONTROL, c.aux);
    EXPECT_EQ(Run_Block_Read(host, 6).result, GS_OK);
    const Accesses writes = host.Writes();
    const auto address = std::find(writes.begin(), writes.end(), Write(SMB_ADDRESS, 0x3A));
    EXPECT_EQ(Accesses(writes.begin(), address), c.writes_before_address);
}

// The status register is cleared by writing ones, so the expected write is the found value masked
// with 0x9E: 0xE6 gives 0x86, and 0x60 gives 0, hence no write. The auxiliary register is written
// back without its two low bits instead, so 0x07 becomes 0x04, and 0x04 needs no write.
INSTANTIATE_TEST_SUITE_P(
    Found, Block_Read_Leftovers,
    ::testing::Values(Leftover_Case{"Nothing", 0x00, 0x00, {}},
                      Leftover_Case{"StaleByteDone", 0x80, 0x00, {Write(SMB_STATUS, 0x80)}},
                      Leftover_Case{"EveryBlockFlag", 0x9E, 0x00, {Write(SMB_STATUS, 0x9E)}},
                      Leftover_Case{"OnlyBlockFlagsOfMore", 0xE6, 0x00, {Write(SMB_STATUS, 0x86)}},
                      Leftover_Case{"OtherBitsAlone", 0x60, 0x00, {}},
                      Leftover_Case{"BlockBufferOn", 0x00, 0x02, {Write(SMB_AUX_CONTROL, 0x00)}},
                      Leftover_Case{"PecOn", 0x00, 0x01, {Write(SMB_AUX_CONTROL, 0x00)}},
                      Leftover_Case{"BothKeepingOtherBits", 0x00, 0x07, {Write(SMB_AUX_CONTROL, 0x04)}},
                      Leftover_Case{"OtherAuxBitsAlone", 0x00, 0x04, {}},
                      Leftover_Case{
                          "FlagsAndBuffer", 0x12, 0x02, {Write(SMB_STATUS, 0x12), Write(SMB_AUX_CONTROL, 0x00)}}),
    [](const ::testing::TestParamInfo<Leftover_Case> &info) { return std::string(info.param.name); });

TEST(Block_Read_Busy, HostBusyBeforehandWritesNothing)
{
    Scripted_Host host;
    // The single value repeats, so the host stays busy however often it is asked.
    host.Script_Status({0x01});
    const Outcome outcome = Run_Block_Read(host, 6);
    EXPECT_EQ(outcome.result, GS_BUSY_TIMEOUT);
    EXPECT_TRUE(Untouched(outcome));
    EXPECT_TRUE(host.Writes().empty());
    // Every access was a status read, which means that not even the auxiliary control register was
    // looked at before the host was idle.
    EXPECT_EQ(host.Status_Reads(), int(host.Accesses().size()));
    // The unscripted clock starts at 0 and moves 1 ms per reading, so its last value is the time
    // waited: the read gives up at the first reading that reaches the limit.
    EXPECT_EQ(host.Last_Clock(), IDLE_LIMIT_MS);
}

TEST(Block_Read_Length, OutsideOneTo32TouchesNoPort)
{
    // The values just outside both ends of the range, and the largest that the length parameter
    // can hold.
    for (const uint8_t length : {0, 33, 255}) {
        Scripted_Host host;
        // The host would play a clean transfer, so a length that slipped through would show as
        // port accesses.
        host.Script_Status(Clean_Status(6));
        const Outcome outcome = Run_Block_Read(host, length);
        EXPECT_EQ(outcome.result, GS_BAD_ARGUMENT) << int(length);
        EXPECT_TRUE(host.Accesses().empty()) << int(length);
        EXPECT_TRUE(Untouched(outcome));
    }
}

struct Error_Case {
    const char *name;
    std::vector<uint16_t> status;
    // The flags that the last status write must carry: those standing in the final status, without
    // the busy bit. 0x05 gives 0x04, and 0x91 gives 0x90.
    uint16_t cleared;
    int bytes_taken;
};

void PrintTo(const Error_Case &c, std::ostream *out)
{
    *out << c.name;
}

class Block_Read_Error : public ::testing::TestWithParam<Error_Case> {};

// An error ends the transfer without a kill. The closing write has to clear a byte flag that
// stands beside the error as well, and the bytes taken so far must not reach the caller.
TEST_P(Block_Read_Error, ClearsTheFlagsThatStandAndGivesNoData)
{
    const Error_Case &c = GetParam();
    Scripted_Host host;
    host.Script_Status(c.status);
    host.Script_Port(SMB_BLOCK_DATA, Block_Bytes(6));
    const Outcome outcome = Run_Block_Read(host, 6);
    EXPECT_EQ(outcome.result, GS_DEVICE_ERROR);
    EXPECT_TRUE(Untouched(outcome));
    EXPECT_EQ(Block_Data_Reads(host), c.bytes_taken);
    EXPECT_EQ(host.Accesses().back(), Write(SMB_STATUS, c.cleared));
    EXPECT_FALSE(Byte_Done_Left_Standing(host.Accesses()));
    EXPECT_EQ(std::count(host.Accesses().begin(), host.Accesses().end(), Write(SMB_CONTROL, 0x02)), 0);
}

// When an error and a byte arrive together, as with 0x91, the error wins: that byte is not taken,
// so the count stays at 5. The last two cases fail only once the host is idle, after all six bytes
// were taken, and still give no data.
INSTANTIATE_TEST_SUITE_P(
    Flags, Block_Read_Error,
    ::testing::Values(Error_Case{"DeviceErrorAtTheAddress", {0x00, 0x05}, 0x04, 0},
                      Error_Case{"BusErrorAtByte4", {0x00, 0x81, 0x81, 0x81, 0x09}, 0x08, 3},
                      Error_Case{"FailedBesideAByteAtByte6", {0x00, 0x81, 0x81, 0x81, 0x81, 0x81, 0x91}, 0x90, 5},
                      Error_Case{"DeviceErrorOnceIdle", {0x00, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x04}, 0x04, 6},
                      Error_Case{"ErrorAndDoneOnceIdle", {0x00, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x16}, 0x16, 6}),
    [](const ::testing::TestParamInfo<Error_Case> &info) { return std::string(info.param.name); });

struct Timeout_Case {
    const char *name;
    // The last value repeats until the time limit runs out, so it is the state in which the
    // transfer is stuck.
    std::vector<uint16_t> status;
    int bytes_taken;
};

void PrintTo(const Timeout_Case &c, std::ostream *out)
{
    *out << c.name;
}

class Block_Read_Timeout : public ::testing::TestWithParam<Timeout_Case> {};

// None of these scripts ever shows the failed flag, so the wait that follows the kill runs out
// too. The closing writes must come all the same, or the kill bit would stay set for the next
// transfer.
TEST_P(Block_Read_Timeout, KillsTheTransferAndClearsEveryFlag)
{
    const Timeout_Case &c = GetParam();
    Scripted_Host host;
    host.Script_Status(c.status);
    host.Script_Port(SMB_BLOCK_DATA, Block_Bytes(6));
    const Outcome outcome = Run_Block_Read(host, 6);
    EXPECT_EQ(outcome.result, GS_XFER_TIMEOUT);
    EXPECT_TRUE(Untouched(outcome));
    EXPECT_EQ(Block_Data_Reads(host), c.bytes_taken);
    EXPECT_TRUE(Ends_With(host.Writes(), KILL_TAIL));
    EXPECT_EQ(std::count(host.Accesses().begin(), host.Accesses().end(), Write(SMB_CONTROL, 0x02)), 1);
    EXPECT_FALSE(Byte_Done_Left_Standing(host.Accesses()));
}

// In the case that reads on past the end, 0x81 never stops, yet only six bytes may be taken,
// because a seventh would have no place in the block. In the last case the host is idle without
// the done flag, which does not count as success.
INSTANTIATE_TEST_SUITE_P(
    Stalls, Block_Read_Timeout,
    ::testing::Values(Timeout_Case{"BeforeTheFirstByte", {0x00, 0x01}, 0},
                      Timeout_Case{"AtByte4", {0x00, 0x81, 0x81, 0x81, 0x01}, 3},
                      Timeout_Case{"NeverIdleAfterTheLastByte", {0x00, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x01}, 6},
                      // LAST_BYTE not taken: the host goes on reading past the block.
                      Timeout_Case{"ReadingOnPastTheLastByte", {0x00, 0x81}, 6},
                      Timeout_Case{"DoneFlagNeverComes", {0x00, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x00}, 6}),
    [](const ::testing::TestParamInfo<Timeout_Case> &info) { return std::string(info.param.name); });

// Clock readings: the idle wait's two, the start write's, then one per
// status read of the transfer.
struct Deadline_Case {
    const char *name;
    std::vector<uint32_t> clock;
    int32_t result;
    int bytes_taken;
};

void PrintTo(const Deadline_Case &c, std::ostream *out)
{
    *out << c.name;
}

class Block_Read_Deadline : public ::testing::TestWithParam<Deadline_Case> {};

// The limit is measured from the start write and is not renewed by a byte that arrives. The count
// of bytes taken shows at which status read the time ran out.
TEST_P(Block_Read_Deadline, IsOneLimitForTheWholeTransferFromTheStart)
{
    const Deadline_Case &c = GetParam();
    Scripted_Host host;
    host.Script_Clock(c.clock);
    host.Script_Status(Clean_Status(6));
    host.Script_Port(SMB_BLOCK_DATA, Block_Bytes(6));
    const Outcome outcome = Run_Block_Read(host, 6);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(Block_Data_Reads(host), c.bytes_taken);
}

// The start is at 100, so the limit falls at 5100: idle at 5099 is 4999 ms and passes, idle at
// 5100 is 5000 ms and fails. The wrapping case runs from 0xFFFFFF10 to 0x500, which is 1520 ms in
// unsigned subtraction, although the later reading is the smaller number.
INSTANTIATE_TEST_SUITE_P(
    Limits, Block_Read_Deadline,
    ::testing::Values(
        // Each byte well within any per-byte limit, the fifth at 5000 ms from the start.
        Deadline_Case{"FifthByteAtTheLimit", {0, 0, 100, 1100, 2100, 3100, 4100, 5100}, GS_XFER_TIMEOUT, 4},
        Deadline_Case{"IdleJustBeforeTheLimit", {0, 0, 100, 1099, 2098, 3097, 4096, 5095, 5099, 5099}, GS_OK, 6},
        Deadline_Case{"IdleAtTheLimit", {0, 0, 100, 1099, 2098, 3097, 4096, 5095, 5099, 5100}, GS_XFER_TIMEOUT, 6},
        Deadline_Case{"AcrossTheWrapAround",
                      {0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF10u, 0xFFFFFF80u, 0xFFFFFFF0u, 0x00000100u, 0x00000200u,
                       0x00000300u, 0x00000400u, 0x00000500u, 0x00000500u},
                      GS_OK,
                      6}),
    [](const ::testing::TestParamInfo<Deadline_Case> &info) { return std::string(info.param.name); });

struct Kill_Case {
    const char *name;
    std::vector<uint16_t> status_after_kill;
    // Status reads expected between the kill and the write that takes it back.
    int status_reads;
};

void PrintTo(const Kill_Case &c, std::ostream *out)
{
    *out << c.name;
}

class Block_Read_Kill : public ::testing::TestWithParam<Kill_Case> {};

// After a kill the library polls for the failed flag, but the outcome is a timeout with the same
// two closing writes whether or not the flag appears.
TEST_P(Block_Read_Kill, WaitsForFailedAtMostItsShortLimit)
{
    const Kill_Case &c = GetParam();
    Scripted_Host host;
    // The first byte's wait runs out on its first status read.
    host.Script_Clock({0, 0, 100, 5100});
    // The first value lets the idle wait pass, and the second is the busy status on which the
    // transfer times out; what follows is read only after the kill.
    std::vector<uint16_t> status{0x00, 0x01};
    status.insert(status.end(), c.status_after_kill.begin(), c.status_after_kill.end());
    host.Script_Status(status);
    EXPECT_EQ(Run_Block_Read(host, 6).result, GS_XFER_TIMEOUT);
    const Accesses &accesses = host.Accesses();
    const auto kill = std::find(accesses.begin(), accesses.end(), Write(SMB_CONTROL, 0x02));
    const auto cleared = std::find(kill, accesses.end(), Write(SMB_CONTROL, 0x00));
    // The range from kill to cleared is used below, so both writes must have been found, in this
    // order.
    ASSERT_NE(cleared, accesses.end());
    EXPECT_EQ(std::count_if(kill, cleared, [](const Port_Access &a) { return a.port == SMB_STATUS; }), c.status_reads);
    EXPECT_EQ(Accesses(cleared, accesses.end()), (Accesses{Write(SMB_CONTROL, 0x00), Write(SMB_STATUS, 0x9E)}));
}

// 0x11 ends the wait although the busy bit is still set, because only the failed flag counts. When
// it never comes, the clock moves 1 ms per reading, so the number of status reads equals the limit
// in milliseconds.
INSTANTIATE_TEST_SUITE_P(Answers, Block_Read_Kill,
                         ::testing::Values(Kill_Case{"FailedAtOnce", {0x11}, 1},
                                           Kill_Case{"FailedOnTheThirdRead", {0x01, 0x01, 0x10}, 3},
                                           Kill_Case{"FailedNever", {0x01}, int(KILL_LIMIT_MS)}),
                         [](const ::testing::TestParamInfo<Kill_Case> &info) { return std::string(info.param.name); });

}  // namespace
