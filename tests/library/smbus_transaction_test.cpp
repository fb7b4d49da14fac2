// The three transaction sequences on a scripted host: exact port order, data
// assembly, the time-outs, and the host's error and leftover flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Halvik_Gsensor.h"
#include "expected_ports.h"
#include "scripted_host.h"
#include "smbus_host.h"

using namespace halvik;
using namespace halvik_test;

namespace {

using Accesses = std::vector<Port_Access>;

// The host is idle, takes the transaction, and ends it with done set.
void Script_Clean_Transaction(Scripted_Host &host)
{
    // The last scripted status repeats once the list runs out, so 0x02 answers both the poll that
    // ends the transfer and the wait for done that follows. The leading 0x00 is what the idle wait
    // sees.
    host.Script_Status({0x00, 0x02});
}

// The three sequences share their failure handling, so the failure tests take a Kind as parameter
// and run the same checks on each. A byte write and a byte read start with control value 0x48, a
// word read with 0x4C.
enum class Kind { WRITE_BYTE, READ_BYTE, READ_WORD };

// Runs one sequence of the given kind with a caller's value that must survive any failure.
struct Outcome {
    // Result code of the sequence, compared with the GS_ constants.
    int32_t result;
    // The caller's variable after the call, widened to 16 bits so that byte and word reads share
    // one type. A write has no output, so it holds 0 there.
    uint16_t value;
};

// Seeds the output variable with a pattern before the call and returns what it holds afterwards. A
// sequence that writes its output on a failure path therefore shows up as a difference from
// Untouched(), which must list the same patterns as the cases here.
Outcome Run_Sequence(Kind kind, Scripted_Host &host, uint8_t reg = 0x2D)
{
    switch (kind) {
    case Kind::WRITE_BYTE:
        return {Smb_Write_Byte_Data(host, reg, 0x5C), 0};
    case Kind::READ_BYTE: {
        uint8_t byte = 0x5A;
        const int32_t result = Smb_Read_Byte_Data(host, reg, byte);
        return {result, byte};
    }
    case Kind::READ_WORD: {
        uint16_t word = 0x5A5A;
        const int32_t result = Smb_Read_Word_Data(host, reg, word);
        return {result, word};
    }
    }
    // Reached only with a value outside the three enumerators; it gives the function a return on
    // that path.
    return {0, 0};
}

// Supplies the readable part of the parameterized test names. GoogleTest accepts only letters,
// digits and underscores there, and the names within a suite must differ.
const char *Kind_Name(Kind kind)
{
    return kind == Kind::WRITE_BYTE ? "WriteByte" : kind == Kind::READ_BYTE ? "ReadByte" : "ReadWord";
}

// The value Run_Sequence() reports when the sequence left its output alone: 0x5A for a byte,
// 0x5A5A for a word, 0 for a write. Change both functions together.
uint16_t Untouched(Kind kind)
{
    return kind == Kind::WRITE_BYTE ? 0 : kind == Kind::READ_BYTE ? 0x5A : 0x5A5A;
}

// A write uses address byte 0x3A and a read 0x3B; they differ in bit 0, the SMBus direction bit.
// The control write comes after the address, command and data are loaded, because it starts the
// transfer.
TEST(Sequence_Order, ByteWriteLoadsAddressCommandDataThenStarts)
{
    Scripted_Host host;
    Script_Clean_Transaction(host);
    EXPECT_EQ(Smb_Write_Byte_Data(host, 0x38, 0x9F), GS_OK);
    // The three status reads belong to three steps: the idle wait sees 0x00, the wait for the end
    // of the transfer sees 0x02 with the busy bit 0x01 clear, and the done wait sees 0x02 again
    // and acknowledges it by writing that flag back.
    EXPECT_EQ(host.Accesses(), (Accesses{Read(SMB_STATUS, 0x00), Write(SMB_ADDRESS, 0x3A), Write(SMB_COMMAND, 0x38),
                                         Write(SMB_DATA0, 0x9F), Write(SMB_CONTROL, 0x48), Read(SMB_STATUS, 0x02),
                                         Read(SMB_STATUS, 0x02), Write(SMB_STATUS, 0x02)}));
}

// The data port is read between the poll that finds the host no longer busy and the done wait. The
// complete access list is compared, so moving the acknowledgement ahead of the data read fails
// here.
TEST(Sequence_Order, ByteReadTakesTheDataBeforeAcknowledgingDone)
{
    Scripted_Host host;
    Script_Clean_Transaction(host);
    host.Set_Port(SMB_DATA0, 0xE5);
    uint8_t value = 0;
    EXPECT_EQ(Smb_Read_Byte_Data(host, 0x00, value), GS_OK);
    EXPECT_EQ(value, 0xE5);
    EXPECT_EQ(host.Accesses(), (Accesses{Read(SMB_STATUS, 0x00), Write(SMB_ADDRESS, 0x3B), Write(SMB_COMMAND, 0x00),
                                         Write(SMB_CONTROL, 0x48), Read(SMB_STATUS, 0x02), Read(SMB_DATA0, 0xE5),
                                         Read(SMB_STATUS, 0x02), Write(SMB_STATUS, 0x02)}));
}

// Differs from the byte read in the control value, 0x4C, and in the second data port. DATA0 holds
// the low byte and DATA1 the high byte, so 0x34 and 0x12 give 0x1234.
TEST(Sequence_Order, WordReadTakesLowThenHighBeforeAcknowledgingDone)
{
    Scripted_Host host;
    Script_Clean_Transaction(host);
    host.Set_Port(SMB_DATA0, 0x34);
    host.Set_Port(SMB_DATA1, 0x12);
    uint16_t value = 0;
    EXPECT_EQ(Smb_Read_Word_Data(host, 0x32, value), GS_OK);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(host.Accesses(),
              (Accesses{Read(SMB_STATUS, 0x00), Write(SMB_ADDRESS, 0x3B), Write(SMB_COMMAND, 0x32),
                        Write(SMB_CONTROL, 0x4C), Read(SMB_STATUS, 0x02), Read(SMB_DATA0, 0x34),
                        Read(SMB_DATA1, 0x12), Read(SMB_STATUS, 0x02), Write(SMB_STATUS, 0x02)}));
}

// The reset neither reads the status first nor waits for an idle host: its single port access is
// the write of 0xFF.
TEST(Sequence_Order, StatusResetWritesEveryFlag)
{
    Scripted_Host host;
    Smb_Reset_Status(host);
    EXPECT_EQ(host.Accesses(), (Accesses{Write(SMB_STATUS, 0xFF)}));
}

// Traces the assembly at its edges: 0x12 * 256 + 0x34 = 0x1234, and 0x80 * 256 + 0x00 = 0x8000.
// The cases with one byte at zero would expose swapped ports, and the ones with the top bit set a
// sign error.
TEST(Sequence_Data, WordIsHighTimes256PlusLow)
{
    struct Case {
        // The bytes are kept as uint16_t so that the failure message prints them as hex numbers; a
        // uint8_t would be streamed as a character.
        uint16_t low, high, word;
    };
    for (const Case &c : {Case{0x00, 0xFF, 0xFF00}, Case{0x34, 0x12, 0x1234}, Case{0xFF, 0x00, 0x00FF},
                          Case{0x00, 0x80, 0x8000}, Case{0xFF, 0xFF, 0xFFFF}}) {
        Scripted_Host host;
        Script_Clean_Transaction(host);
        host.Set_Port(SMB_DATA0, c.low);
        host.Set_Port(SMB_DATA1, c.high);
        uint16_t word = 0;
        EXPECT_EQ(Smb_Read_Word_Data(host, 0x36, word), GS_OK);
        EXPECT_EQ(word, c.word) << std::hex << "low " << c.low << " high " << c.high;
    }
}

// Failures without an error flag: the host is busy too long, or done stays away. The parameter
// picks the sequence to run.
class Sequence_Failure : public ::testing::TestWithParam<Kind> {};

// A busy host may be in the middle of someone else's transaction, so the sequence must give up
// before it writes anything. Equal counts of status reads and accesses prove that no other port
// was read either.
TEST_P(Sequence_Failure, HostBusyBeforehandTouchesNothingButTheStatusPort)
{
    Scripted_Host host;
    host.Script_Status({0x01});
    const Outcome outcome = Run_Sequence(GetParam(), host);
    EXPECT_EQ(outcome.result, GS_BUSY_TIMEOUT);
    EXPECT_EQ(outcome.value, Untouched(GetParam()));
    EXPECT_TRUE(host.Writes().empty());
    EXPECT_EQ(host.Status_Reads(), int(host.Accesses().size()));
    // The scripted clock starts at 0 here, so its last reading is the time spent waiting.
    EXPECT_EQ(host.Last_Clock(), IDLE_LIMIT_MS);
}

// The idle wait passes on 0x00 and the host then stays busy. The control write has to remain the
// last write, which shows that no flag was acknowledged after the time-out.
TEST_P(Sequence_Failure, HostBusyAfterTheStartReadsNoDataAndAcknowledgesNothing)
{
    Scripted_Host host;
    host.Script_Status({0x00, 0x01});
    const Outcome outcome = Run_Sequence(GetParam(), host);
    EXPECT_EQ(outcome.result, GS_XFER_TIMEOUT);
    EXPECT_EQ(outcome.value, Untouched(GetParam()));
    EXPECT_EQ(host.Data_Reads(), 0);
    EXPECT_EQ(host.Writes().back(), Write(SMB_CONTROL, GetParam() == Kind::READ_WORD ? 0x4C : 0x48));
    // One read for the idle wait, then one per millisecond of the transfer limit, as the
    // unscripted clock advances by 1 ms per reading.
    EXPECT_EQ(host.Status_Reads(), 1 + int(XFER_LIMIT_MS));
}

// Status 0x00 after the start means neither busy nor failed, so the sequence gets past the
// transfer wait and the time-out comes from the done wait. The output may be stored only after
// that wait succeeds.
TEST_P(Sequence_Failure, MissingDoneFlagIsATimeoutNotSuccess)
{
    Scripted_Host host;
    host.Script_Status({0x00, 0x00});
    // These differ from the seeded patterns, so data that reached the caller despite the time-out
    // would be noticed.
    host.Set_Port(SMB_DATA0, 0x11);
    host.Set_Port(SMB_DATA1, 0x22);
    const Outcome outcome = Run_Sequence(GetParam(), host);
    EXPECT_EQ(outcome.result, GS_XFER_TIMEOUT);
    EXPECT_EQ(outcome.value, Untouched(GetParam()));
    EXPECT_EQ(host.Writes().back(), Write(SMB_CONTROL, GetParam() == Kind::READ_WORD ? 0x4C : 0x48));
}

// Runs the three failure tests above for each of the three kinds, nine tests in total.
INSTANTIATE_TEST_SUITE_P(AllKinds, Sequence_Failure,
                         ::testing::Values(Kind::WRITE_BYTE, Kind::READ_BYTE, Kind::READ_WORD),
                         [](const ::testing::TestParamInfo<Kind> &info) { return Kind_Name(info.param); });

// The host's status once it stopped being busy after the start.
struct Error_Case {
    // Which sequence to run.
    Kind kind;
    // May hold the done flag or other bits besides the error flags.
    uint16_t status;
    // The expected write-back, which is status & 0x1C.
    uint16_t cleared;
};

// Failures the host reports itself through 0x04, 0x08 or 0x10. They must end the sequence before
// the data ports are read, even when done is set as well.
class Sequence_Device_Error : public ::testing::TestWithParam<Error_Case> {};

TEST_P(Sequence_Device_Error, ClearsExactlyTheErrorFlagsAndReadsNoData)
{
    const Error_Case &c = GetParam();
    Scripted_Host host;
    host.Script_Status({0x00, c.status});
    const Outcome outcome = Run_Sequence(c.kind, host);
    EXPECT_EQ(outcome.result, GS_DEVICE_ERROR);
    EXPECT_EQ(outcome.value, Untouched(c.kind));
    EXPECT_EQ(host.Data_Reads(), 0);
    const Accesses &accesses = host.Accesses();
    // Guards the index below: with fewer than two entries, size() - 2 would wrap around to a huge
    // value.
    ASSERT_GE(accesses.size(), 2u);
    // The failing status must be read and cleared as the last two accesses, so nothing is polled
    // or written after the error is handled.
    EXPECT_EQ(accesses[accesses.size() - 2], Read(SMB_STATUS, c.status));
    EXPECT_EQ(accesses.back(), Write(SMB_STATUS, c.cleared));
}

// The mixed values show the mask at work: 0x06 & 0x1C = 0x04 leaves done alone, and 0x5C & 0x1C =
// 0x1C drops bit 0x40. Done together with an error, as in 0x0A or 0x12, still counts as an error.
INSTANTIATE_TEST_SUITE_P(
    Flags, Sequence_Device_Error,
    ::testing::Values(Error_Case{Kind::READ_BYTE, 0x04, 0x04}, Error_Case{Kind::READ_BYTE, 0x08, 0x08},
                      Error_Case{Kind::READ_BYTE, 0x10, 0x10}, Error_Case{Kind::READ_BYTE, 0x06, 0x04},
                      Error_Case{Kind::READ_BYTE, 0x5C, 0x1C}, Error_Case{Kind::WRITE_BYTE, 0x04, 0x04},
                      Error_Case{Kind::WRITE_BYTE, 0x0A, 0x08}, Error_Case{Kind::READ_WORD, 0x04, 0x04},
                      Error_Case{Kind::READ_WORD, 0x12, 0x10}),
    [](const ::testing::TestParamInfo<Error_Case> &info) {
        // The status appears in decimal, so ReadByte with 0x5C becomes ReadByte_Status92. Kind and
        // status together must stay unique in the list.
        return std::string(Kind_Name(info.param.kind)) + "_Status" + std::to_string(info.param.status);
    });

struct Leftover_Case {
    uint16_t status;   // as the idle wait last saw it
    uint16_t cleared;  // written back before the address byte
};

// Flags left from an earlier transaction. Error bits seen before the start say nothing about the
// new transfer, so they are cleared and the read goes on to succeed.
class Sequence_Leftover_Flags : public ::testing::TestWithParam<Leftover_Case> {};

TEST_P(Sequence_Leftover_Flags, AreClearedBeforeTheAddressByte)
{
    const Leftover_Case &c = GetParam();
    Scripted_Host host;
    // The busy reading comes first so that the wait polls twice. The flags to clear must come from
    // the second reading, the one that ended the wait.
    host.Script_Status({0x01, c.status, 0x02});
    host.Set_Port(SMB_DATA0, 0x42);
    uint8_t value = 0;
    EXPECT_EQ(Smb_Read_Byte_Data(host, 0x2C, value), GS_OK);
    EXPECT_EQ(value, 0x42);
    // The write-back has to precede the address byte, since a leftover done or error flag would
    // otherwise be taken for the outcome of the new transfer.
    EXPECT_EQ(host.Writes(), (Accesses{Write(SMB_STATUS, c.cleared), Write(SMB_ADDRESS, 0x3B),
                                       Write(SMB_COMMAND, 0x2C), Write(SMB_CONTROL, 0x48),
                                       Write(SMB_STATUS, 0x02)}));
}

// The write-back is status & 0x1E, the done flag plus the three error flags. 0xE6 has bits above
// that mask, so 0x06 is written and the upper three bits are left out.
INSTANTIATE_TEST_SUITE_P(Flags, Sequence_Leftover_Flags,
                         ::testing::Values(Leftover_Case{0x02, 0x02}, Leftover_Case{0x04, 0x04},
                                           Leftover_Case{0x08, 0x08}, Leftover_Case{0x10, 0x10},
                                           Leftover_Case{0x1E, 0x1E}, Leftover_Case{0xE6, 0x06}),
                         [](const ::testing::TestParamInfo<Leftover_Case> &info) {
                             // Decimal again: 0xE6 gives Status230.
                             return "Status" + std::to_string(info.param.status);
                         });

// Both scripted readings are 0x02, first as a leftover and then as the real result. The two writes
// of 0x02 to the status port, before the address and after the start, show that each was
// acknowledged separately.
TEST(Sequence_Leftover_Flags_Write, LeftoverDoneBeforeAWriteIsClearedAndTheWriteStillRuns)
{
    Scripted_Host host;
    host.Script_Status({0x02, 0x02});
    EXPECT_EQ(Smb_Write_Byte_Data(host, 0x31, 0x0B), GS_OK);
    EXPECT_EQ(host.Writes(), (Accesses{Write(SMB_STATUS, 0x02), Write(SMB_ADDRESS, 0x3A), Write(SMB_COMMAND, 0x31),
                                       Write(SMB_DATA0, 0x0B), Write(SMB_CONTROL, 0x48),
                                       Write(SMB_STATUS, 0x02)}));
}

}  // namespace
