// The events read on a scripted host: ACT_TAP_STATUS through INT_SOURCE in the
// block read the sample read uses, arguments checked before anything else,
// one hold of the bus lock, and nothing written on any failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "Halvik_Gsensor.h"
#include "accelerometer.h"
#include "expected_ports.h"
#include "scripted_bus_lock.h"
#include "scripted_host.h"

using namespace halvik;
using namespace halvik_test;

namespace {

using Accesses = std::vector<Port_Access>;

// Differs from all of EVENT_BYTES, so a stored byte cannot be taken for an untouched one.
constexpr uint8_t UNTOUCHED = 0xA5;
// The status port's answers in the order they are read: 0x00 for an idle host, 0x81 once for each
// of the six bytes, then 0x02 twice for the finished transfer.
const std::vector<uint16_t> CLEAN_STATUS{0x00, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x02, 0x02};
// ACT_TAP_STATUS, the four threshold and time registers, INT_SOURCE: each distinct.
const std::vector<uint16_t> EVENT_BYTES{0x4C, 0x11, 0x22, 0x33, 0x44, 0x98};

// Holds the two out-parameters, preset to the marker, so that a test can tell "written" from "left
// alone" after the call.
struct Events {
    uint8_t int_source = UNTOUCHED;
    uint8_t act_tap_status = UNTOUCHED;

    int32_t Read(Scripted_Host &host, Bus_Lock_Seam &lock)
    {
        // The order of the arguments is the reverse of the order on the bus: ACT_TAP_STATUS
        // arrives first and INT_SOURCE last.
        return Accel_Read_Events(host, lock, &int_source, &act_tap_status);
    }
    bool Untouched() const { return int_source == UNTOUCHED && act_tap_status == UNTOUCHED; }
};

// Each byte taken from the device is one read of the block data port, so this count tells how far
// a transfer got.
int Block_Data_Reads(const Scripted_Host &host)
{
    return static_cast<int>(std::count_if(host.Accesses().begin(), host.Accesses().end(), [](const Port_Access &a) {
        return a.kind == Port_Access::READ && a.port == SMB_BLOCK_DATA;
    }));
}

// Compares the complete port trace, so an additional, missing or reordered access fails. Register
// 43 is the 0x2B written to SMB_DATA1. Every byte is read before its flag is acknowledged with
// 0x80, and the control write of 0x38 falls between reading the fifth byte and acknowledging it,
// ahead of the last byte.
TEST(Events_Read, IsOneBlockReadOfRegisters43To48AsTheSampleReadDoesIt)
{
    Scripted_Host host;
    Scripted_Bus_Lock lock(host);
    host.Script_Status(CLEAN_STATUS);
    host.Script_Port(SMB_BLOCK_DATA, EVENT_BYTES);
    Events events;
    EXPECT_EQ(events.Read(host, lock), GS_OK);
    // clang-format off
    EXPECT_EQ(host.Accesses(), (Accesses{
        Read(SMB_STATUS, 0x00), Read(SMB_AUX_CONTROL, 0x00),
        Write(SMB_ADDRESS, 0x3A), Write(SMB_DATA1, 0x2B), Write(SMB_CONTROL, 0x58),
        Read(SMB_STATUS, 0x81), Read(SMB_BLOCK_DATA, 0x4C), Write(SMB_STATUS, 0x80),
        Read(SMB_STATUS, 0x81), Read(SMB_BLOCK_DATA, 0x11), Write(SMB_STATUS, 0x80),
        Read(SMB_STATUS, 0x81), Read(SMB_BLOCK_DATA, 0x22), Write(SMB_STATUS, 0x80),
        Read(SMB_STATUS, 0x81), Read(SMB_BLOCK_DATA, 0x33), Write(SMB_STATUS, 0x80),
        Read(SMB_STATUS, 0x81), Read(SMB_BLOCK_DATA, 0x44), Write(SMB_CONTROL, 0x38), Write(SMB_STATUS, 0x80),
        Read(SMB_STATUS, 0x81), Read(SMB_BLOCK_DATA, 0x98), Write(SMB_STATUS, 0x80),
        Read(SMB_STATUS, 0x02), Read(SMB_STATUS, 0x02), Write(SMB_STATUS, 0x02)}));
    // clang-format on
    EXPECT_EQ(events.act_tap_status, 0x4C);
    EXPECT_EQ(events.int_source, 0x98);
    // The lock notes how many port accesses had happened when it was taken and released. 0 and the
    // final count mean that the hold covers the whole transfer, including the first status read.
    EXPECT_EQ(lock.Taken_At(), (std::vector<size_t>{0}));
    EXPECT_EQ(lock.Released_At(), (std::vector<size_t>{host.Accesses().size()}));
    EXPECT_EQ(lock.Holds(), 0);
}

TEST(Events_Read, PassesEveryBitOfBothRegistersOn)
{
    // The two registers get complementary values, such as 0x80 and 0x7F, so a masked bit or a
    // mix-up of the two shows in at least one comparison.
    for (const uint16_t value : {0x00, 0xFF, 0x80, 0x01}) {
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        host.Script_Status(CLEAN_STATUS);
        host.Script_Port(SMB_BLOCK_DATA, {value, 0x00, 0x00, 0x00, 0x00, static_cast<uint16_t>(value ^ 0xFF)});
        Events events;
        EXPECT_EQ(events.Read(host, lock), GS_OK);
        EXPECT_EQ(events.act_tap_status, value);
        EXPECT_EQ(events.int_source, value ^ 0xFF);
    }
}

TEST(Events_Arguments, ANullPointerIsRefusedBeforeBindingLockOrPort)
{
    // One pointer is null at a time while the other is valid; the valid one must not be written
    // either.
    for (const bool null_source : {true, false}) {
        SCOPED_TRACE(null_source ? "int_source" : "act_tap_status");
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        host.Script_Status(CLEAN_STATUS);
        uint8_t other = UNTOUCHED;
        const int32_t result = null_source ? Accel_Read_Events(host, lock, nullptr, &other)
                                           : Accel_Read_Events(host, lock, &other, nullptr);
        EXPECT_EQ(result, GS_BAD_ARGUMENT);
        EXPECT_EQ(other, UNTOUCHED);
        // Even the question whether the driver is bound has not been asked, which puts the
        // argument check ahead of the whole frame.
        EXPECT_EQ(host.Bind_Checks(), 0);
        EXPECT_TRUE(lock.Waits().empty());
        EXPECT_TRUE(host.Accesses().empty());
    }
}

TEST(Events_Frame, MissingDriverTakesNoLockAndTouchesNoPort)
{
    Scripted_Host host;
    Scripted_Bus_Lock lock(host);
    // With no driver the call ends before the lock, so it cannot delay other users of the bus.
    host.Set_Bound(false);
    Events events;
    EXPECT_EQ(events.Read(host, lock), GS_NO_DRIVER);
    EXPECT_TRUE(lock.Waits().empty());
    EXPECT_TRUE(host.Accesses().empty());
    EXPECT_TRUE(events.Untouched());
}

TEST(Events_Frame, LockKeptByAnotherUserIsABusyTimeoutWithoutAnyPortAccess)
{
    Scripted_Host host;
    Scripted_Bus_Lock lock(host);
    lock.Answer(Bus_Lock_Wait::TIMED_OUT);
    Events events;
    EXPECT_EQ(events.Read(host, lock), GS_BUSY_TIMEOUT);
    EXPECT_EQ(lock.Waits(), (std::vector<uint32_t>{LOCK_LIMIT_MS}));
    // A lock that was not obtained must not be released; a release here would touch another user's
    // hold.
    EXPECT_TRUE(lock.Released_At().empty());
    EXPECT_TRUE(host.Accesses().empty());
    EXPECT_TRUE(events.Untouched());
}

// A transfer that fails at any point, INT_SOURCE's byte taken or not, hands
// nothing out and gives the lock back after its last port access.
struct Fault_Case {
    const char *name;
    // Status values in the order they are read. The last one repeats, which is how a host that
    // stays stuck is expressed.
    std::vector<uint16_t> status;
    int32_t result;
    // Reads of the block data port before the failure, from 0 up to all 6.
    int bytes_taken;
};

// GoogleTest finds this overload by the argument's type and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const Fault_Case &c, std::ostream *out)
{
    *out << c.name;
}

class Events_Fault : public ::testing::TestWithParam<Fault_Case> {};

TEST_P(Events_Fault, WritesNeitherOutParameterAndReleasesTheLockOnce)
{
    const Fault_Case &c = GetParam();
    Scripted_Host host;
    Scripted_Bus_Lock lock(host);
    host.Script_Status(c.status);
    host.Script_Port(SMB_BLOCK_DATA, EVENT_BYTES);
    Events events;
    EXPECT_EQ(events.Read(host, lock), c.result);
    // Both values are handed out only after the whole transfer has succeeded, even when their
    // bytes were already read.
    EXPECT_TRUE(events.Untouched());
    EXPECT_EQ(Block_Data_Reads(host), c.bytes_taken);
    EXPECT_EQ(lock.Waits(), (std::vector<uint32_t>{LOCK_LIMIT_MS}));
    EXPECT_EQ(lock.Taken_At(), (std::vector<size_t>{0}));
    EXPECT_EQ(lock.Released_At(), (std::vector<size_t>{host.Accesses().size()}));
    EXPECT_EQ(lock.Holds(), 0);
}

// The status lists show where each case breaks. BusErrorAtByte4 sees idle, three byte flags and
// then 0x09, so 3 bytes are taken. StallAtByte4 stays at 0x01 with no further byte flag and runs
// into the transfer limit. The last two cases have all six bytes, yet still fail, because the end
// of the transfer reports an error or no done flag.
INSTANTIATE_TEST_SUITE_P(
    Faults, Events_Fault,
    ::testing::Values(Fault_Case{"HostBusyBefore", {0x01}, GS_BUSY_TIMEOUT, 0},
                      Fault_Case{"DeviceErrorAtTheAddress", {0x00, 0x05}, GS_DEVICE_ERROR, 0},
                      Fault_Case{"BusErrorAtByte4", {0x00, 0x81, 0x81, 0x81, 0x09}, GS_DEVICE_ERROR, 3},
                      Fault_Case{"StallAtByte4", {0x00, 0x81, 0x81, 0x81, 0x01}, GS_XFER_TIMEOUT, 3},
                      Fault_Case{"DeviceErrorAfterIntSource",
                                 {0x00, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x04},
                                 GS_DEVICE_ERROR,
                                 6},
                      Fault_Case{"NoDoneAfterIntSource",
                                 {0x00, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x00},
                                 GS_XFER_TIMEOUT,
                                 6}),
    [](const ::testing::TestParamInfo<Fault_Case> &info) { return std::string(info.param.name); });

}  // namespace
