// Whole transactions of the built library against the stand-in: the exact
// port sequences from its port log (with transactions finishing at their
// start write) and the fault paths.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Halvik_Gsensor.h"
#include "driver_test_support.h"

using namespace halvik_test;

namespace {

using Lines = std::vector<std::string>;

class Transaction : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standin.Loaded());
        // Without bus time the transfer is over by the first poll, which makes the number of
        // status reads predictable and lets the tests compare complete port lists.
        ASSERT_TRUE(standin.Configure("bus_us=0;log=" + log.Path()));
    }

    // GoogleTest calls this even when an assertion ended the test early, so a binding does not
    // carry over into the next test.
    void TearDown() override { Library_Release(); }

    // Binds, applies the fault, and marks where the log of the call under test starts.
    void Prepare(const std::string &settings = "")
    {
        // Binding comes before the fault settings, so a fault cannot disturb it. Calling this
        // again while bound also returns 1, which the leftover-flag loop relies on.
        ASSERT_EQ(Library_Initial(), 1);
        if (!settings.empty()) {
            ASSERT_TRUE(standin.Configure(settings));
        }
        // Taken last, so that anything logged by the binding or the configuration stays out of
        // Ports().
        mark = log.Lines().size();
    }

    Lines Ports() const { return log.Port_Lines(mark); }

    Held_Standin standin;
    // Named after the running test, which gives each test of this fixture its own log.
    Port_Log log{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    size_t mark = 0;
};

// Status reset first, then an ordinary byte write of 0x08 to register 0x2D. The reset is the one
// write that happens before the idle check.
TEST_F(Transaction, InitResetsTheStatusAndSetsTheMeasureBit)
{
    Prepare();
    EXPECT_EQ(InitAccelerometer(), GS_OK);
    EXPECT_EQ(Ports(), (Lines{"W E000 FF", "R E000 00", "W E004 3A", "W E003 2D", "W E005 08", "W E002 48",
                              "R E000 02", "R E000 02", "W E000 02"}));
    EXPECT_EQ(standin.Peek(0x2D), 0x08);
}

// In the log E000 is the status port, E002 control, E003 command, E004 address and E005 the first
// data port. The data read of 0A stands before the final status read and its acknowledgement.
TEST_F(Transaction, ByteReadSequence)
{
    Prepare("register=0x2C:0x0A");
    uint8_t value = 0;
    EXPECT_EQ(G_Sensor_Read(0x2C, &value), GS_OK);
    EXPECT_EQ(value, 0x0A);
    EXPECT_EQ(Ports(), (Lines{"R E000 00", "W E004 3B", "W E003 2C", "W E002 48", "R E000 02", "R E005 0A",
                              "R E000 02", "W E000 02"}));
}

// The data byte goes out on E005 ahead of the start on E002. Peek() then confirms that the
// register really changed, which the port list alone can't show.
TEST_F(Transaction, ByteWriteSequence)
{
    Prepare();
    EXPECT_EQ(G_Sensor_Write(0x38, 0x9F), GS_OK);
    EXPECT_EQ(Ports(), (Lines{"R E000 00", "W E004 3A", "W E003 38", "W E005 9F", "W E002 48", "R E000 02",
                              "R E000 02", "W E000 02"}));
    EXPECT_EQ(standin.Peek(0x38), 0x9F);
}

// The word is reinterpreted as a signed 16-bit value: -2 is 0xFFFE, read as FE from E005 and FF
// from E006. -32768 is 0x8000, the most negative sample, and 300 is 0x012C with both bytes in use.
TEST_F(Transaction, AxisWordReadsAreSigned)
{
    Prepare("axes=-2,300,-32768");
    int16_t x = 0, y = 0, z = 0;
    EXPECT_EQ(G_Sensor_X_Axis(&x), GS_OK);
    EXPECT_EQ(Ports(), (Lines{"R E000 00", "W E004 3B", "W E003 32", "W E002 4C", "R E000 02", "R E005 FE",
                              "R E006 FF", "R E000 02", "W E000 02"}));
    EXPECT_EQ(G_Sensor_Y_Axis(&y), GS_OK);
    EXPECT_EQ(G_Sensor_Z_Axis(&z), GS_OK);
    EXPECT_EQ(x, -2);
    EXPECT_EQ(y, 300);
    EXPECT_EQ(z, -32768);
    // Y and Z are checked by their command bytes, 0x34 and 0x36; the full sequence is pinned once,
    // for X at 0x32.
    EXPECT_EQ(log.Count("W E003 34"), 1);
    EXPECT_EQ(log.Count("W E003 36"), 1);
}

// The register number is checked before any bus activity. Register 0 can be read but not written,
// so reads and writes have different rules.
TEST_F(Transaction, RefusedRegisterTouchesNoPort)
{
    Prepare();
    uint8_t value = 0x5A;
    EXPECT_EQ(G_Sensor_Read(28, &value), GS_BAD_REGISTER);
    EXPECT_EQ(G_Sensor_Write(50, 0x01), GS_BAD_REGISTER);
    EXPECT_EQ(G_Sensor_Write(0, 0x01), GS_BAD_REGISTER);
    EXPECT_EQ(value, 0x5A);
    EXPECT_TRUE(Ports().empty());
}

// The register check has no upper bound at the end of the device map: 255 and 58 are sent as
// command bytes FF and 3A. The value read from 255 is left unchecked.
TEST_F(Transaction, RegistersPastTheDeviceMapGoToTheBus)
{
    Prepare();
    uint8_t value = 0x5A;
    EXPECT_EQ(G_Sensor_Read(255, &value), GS_OK);
    EXPECT_EQ(G_Sensor_Write(58, 0x01), GS_OK);
    EXPECT_EQ(log.Count("W E003 FF"), 1);
    EXPECT_EQ(log.Count("W E003 3A"), 1);
}

// The error shows as status 04 after the start. It is written back as 04 and E005 is not read, so
// the caller's 0x5A survives.
TEST_F(Transaction, AbsentDeviceIsADeviceErrorWithNoDataRead)
{
    Prepare("no_device");
    uint8_t value = 0x5A;
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_DEVICE_ERROR);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(Ports(), (Lines{"R E000 00", "W E004 3B", "W E003 00", "W E002 48", "R E000 04", "W E000 04"}));
}

// The error flag is cleared as part of the failed read, so the following byte read, byte write and
// word read start from a usable host.
TEST_F(Transaction, RefusedCommandFailsAloneAndTheNextTransactionSucceeds)
{
    Prepare("nack_register=0x30");
    uint8_t value = 0x5A;
    int16_t sample = 0x5A5A;
    EXPECT_EQ(G_Sensor_Read(0x30, &value), GS_DEVICE_ERROR);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_OK);
    EXPECT_EQ(value, 0xE5);
    EXPECT_EQ(G_Sensor_Write(0x2F, 0x01), GS_OK);
    EXPECT_EQ(G_Sensor_X_Axis(&sample), GS_OK);
}

// Init passes on the error of its register write. The flag 08 is cleared as the last access, and
// register 0x2D doesn't hold the measure bit value.
TEST_F(Transaction, BusErrorFailsInitAndIsCleared)
{
    Prepare("bus_error");
    EXPECT_EQ(InitAccelerometer(), GS_DEVICE_ERROR);
    const Lines ports = Ports();
    ASSERT_GE(ports.size(), 2u);
    EXPECT_EQ(ports[ports.size() - 2], "R E000 08");
    EXPECT_EQ(ports.back(), "W E000 08");
    EXPECT_NE(standin.Peek(0x2D), 0x08);
}

TEST_F(Transaction, LeftoverFlagsAreClearedAndTheReadSucceeds)
{
    for (const char *stale : {"0x02", "0x04", "0x1E"}) {
        SCOPED_TRACE(stale);
        Prepare(std::string("stale_status=") + stale);
        // Drops the "0x" so that the text matches the two-digit hex form of the log.
        const std::string status = std::string(stale).substr(2);
        uint8_t value = 0;
        EXPECT_EQ(G_Sensor_Read(0, &value), GS_OK);
        EXPECT_EQ(value, 0xE5);
        EXPECT_EQ(Ports(), (Lines{"R E000 " + status, "W E000 " + status, "W E004 3B", "W E003 00", "W E002 48",
                                  "R E000 02", "R E005 E5", "R E000 02", "W E000 02"}));
    }
}

// The data byte E5 is already fetched when the done wait starts, yet the caller keeps 0x5A: the
// value is handed over only after done has been seen.
TEST_F(Transaction, MissingDoneFlagIsATimeout)
{
    Prepare("no_done");
    uint8_t value = 0x5A;
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_XFER_TIMEOUT);
    EXPECT_EQ(value, 0x5A);
    const Lines ports = Ports();
    // The fixed part of the sequence, up to the data read. What follows depends on the clock, so
    // it is checked line by line instead of by count.
    EXPECT_EQ(Lines(ports.begin(), ports.begin() + 6),
              (Lines{"R E000 00", "W E004 3B", "W E003 00", "W E002 48", "R E000 00", "R E005 E5"}));
    for (size_t i = 6; i < ports.size(); ++i)
        ASSERT_EQ(ports[i], "R E000 00") << i;  // polled to the limit, nothing acknowledged
}

// The status stays at 01 after the start, so the time-out comes from the transfer wait, which
// precedes the data reads. No line after the start may be anything but that poll.
TEST_F(Transaction, NeverFinishingTransferTimesOutWithoutReadingData)
{
    Prepare("never_finish");
    int16_t sample = 0x5A5A;
    EXPECT_EQ(G_Sensor_X_Axis(&sample), GS_XFER_TIMEOUT);
    EXPECT_EQ(sample, 0x5A5A);
    const Lines ports = Ports();
    EXPECT_EQ(Lines(ports.begin(), ports.begin() + 4), (Lines{"R E000 00", "W E004 3B", "W E003 32", "W E002 4C"}));
    for (size_t i = 4; i < ports.size(); ++i)
        ASSERT_EQ(ports[i], "R E000 01") << i;
}

TEST_F(Transaction, StuckBusyHostWritesNothing)
{
    Prepare("stuck_busy");
    EXPECT_EQ(G_Sensor_Write(0x2D, 0x08), GS_BUSY_TIMEOUT);
    const Lines ports = Ports();
    // Needed because the loop below would pass on an empty list.
    EXPECT_FALSE(ports.empty());
    for (const std::string &line : ports)
        ASSERT_EQ(line, "R E000 01");
}

// Registers 0x2B to 0x30 arrive as six bytes on E007, each acknowledged with 80 before the next.
// The address byte is 3A although data is read, because the register number is sent first. Control
// value 38 is written after the fifth byte is read but before its acknowledgement, so the host
// knows in time that the sixth is the last.
TEST_F(Transaction, EventsAreOneBlockReadFromActTapStatusToIntSource)
{
    // BW_RATE, POWER_CTL, INT_ENABLE and INT_MAP between them as at power-on.
    Prepare("register=0x2B:0x4C;register=0x30:0x98");
    uint8_t int_source = 0, act_tap_status = 0;
    // The arguments are in the opposite order to the bus: INT_SOURCE is the first pointer but the
    // last byte read.
    EXPECT_EQ(G_Sensor_Read_Events(&int_source, &act_tap_status), GS_OK);
    EXPECT_EQ(int_source, 0x98);
    EXPECT_EQ(act_tap_status, 0x4C);
    // clang-format off
    EXPECT_EQ(Ports(), (Lines{
        "R E000 00", "R E00D 00", "W E004 3A", "W E006 2B", "W E002 58",
        "R E000 81", "R E007 4C", "W E000 80",
        "R E000 81", "R E007 0A", "W E000 80",
        "R E000 81", "R E007 00", "W E000 80",
        "R E000 81", "R E007 00", "W E000 80",
        "R E000 81", "R E007 00", "W E002 38", "W E000 80",
        "R E000 81", "R E007 98", "W E000 80",
        "R E000 02", "R E000 02", "W E000 02"}));
    // clang-format on
}

// ACT_TAP_STATUS comes at the start of the block and the refusal at its end. Both outputs must
// still hold 0x5A, so the results have to be kept back until the whole block succeeded.
TEST_F(Transaction, EventsRefusedAtIntSourceWriteNeitherValue)
{
    Prepare("nack_register=0x30");
    uint8_t int_source = 0x5A, act_tap_status = 0x5A;
    EXPECT_EQ(G_Sensor_Read_Events(&int_source, &act_tap_status), GS_DEVICE_ERROR);
    EXPECT_EQ(int_source, 0x5A);
    EXPECT_EQ(act_tap_status, 0x5A);
    // With one pointer null the call is refused as a whole; the valid pointer is not written
    // either.
    EXPECT_EQ(G_Sensor_Read_Events(&int_source, nullptr), GS_BAD_ARGUMENT);
    EXPECT_EQ(int_source, 0x5A);
}

}  // namespace
