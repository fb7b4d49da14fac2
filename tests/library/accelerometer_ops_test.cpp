// The accelerometer operations on a scripted host: binding before the access
// rule, the rules' boundaries, the fixed registers, out-parameters that
// change only on success, and the system-wide bus lock held around the bus work.
#include <gtest/gtest.h>

#include <functional>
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

// A register number and what the rule must answer for it, separately for reading and writing.
struct Rule_Case {
    uint8_t reg;
    bool readable;
    bool writable;
};

class Access_Rule : public ::testing::TestWithParam<Rule_Case> {};

// A refused read must leave the caller's 0x5A in place, touch no port and not even wait for the
// lock, so the rule has to be checked before the lock is taken.
TEST_P(Access_Rule, ReadGoesToTheBusOnlyWhenAllowed)
{
    const Rule_Case &c = GetParam();
    Scripted_Host host;
    Scripted_Bus_Lock lock(host);
    // The first status read finds the host idle, the next one sees 0x02, the done flag. The last
    // scripted value is repeated for further reads.
    host.Script_Status({0x00, 0x02});
    host.Set_Port(SMB_DATA0, 0x77);
    uint8_t value = 0x5A;
    const int32_t result = Accel_Read(host, lock, c.reg, &value);
    if (c.readable) {
        EXPECT_EQ(result, GS_OK);
        EXPECT_EQ(value, 0x77);
        // Writes leaves out the reads. From an idle status the first write is the address, so
        // index 1 is the register number and, for a write operation, index 2 is the data byte.
        EXPECT_EQ(host.Writes()[1], Write(SMB_COMMAND, c.reg));
    } else {
        EXPECT_EQ(result, GS_BAD_REGISTER);
        EXPECT_EQ(value, 0x5A);
        EXPECT_TRUE(host.Accesses().empty());
        EXPECT_TRUE(lock.Waits().empty());
    }
}

// Registers 0, 43, 48, 50, 55 and 57 of the list are readable but not writable, so this test fails
// if the write path asks the read rule by mistake.
TEST_P(Access_Rule, WriteGoesToTheBusOnlyWhenAllowed)
{
    const Rule_Case &c = GetParam();
    Scripted_Host host;
    Scripted_Bus_Lock lock(host);
    host.Script_Status({0x00, 0x02});
    const int32_t result = Accel_Write(host, lock, c.reg, 0x3C);
    if (c.writable) {
        EXPECT_EQ(result, GS_OK);
        EXPECT_EQ(host.Writes()[1], Write(SMB_COMMAND, c.reg));
        EXPECT_EQ(host.Writes()[2], Write(SMB_DATA0, 0x3C));
    } else {
        EXPECT_EQ(result, GS_BAD_REGISTER);
        EXPECT_TRUE(host.Accesses().empty());
        EXPECT_TRUE(lock.Waits().empty());
    }
}

// The numbers sit on both sides of the points where the rule changes: 28 and 29 at the end of the
// reserved block, 42 to 44 around the read-only 43, 55 to 58 around the end of the map. Above 57
// both directions are allowed, up to 255, the largest number a uint8_t holds.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Access_Rule,
    ::testing::Values(Rule_Case{0, true, false}, Rule_Case{1, false, false}, Rule_Case{28, false, false},
                      Rule_Case{29, true, true}, Rule_Case{42, true, true}, Rule_Case{43, true, false},
                      Rule_Case{44, true, true}, Rule_Case{47, true, true}, Rule_Case{48, true, false},
                      Rule_Case{49, true, true}, Rule_Case{50, true, false}, Rule_Case{55, true, false},
                      Rule_Case{56, true, true}, Rule_Case{57, true, false}, Rule_Case{58, true, true},
                      Rule_Case{128, true, true}, Rule_Case{255, true, true}),
    [](const ::testing::TestParamInfo<Rule_Case> &info) { return "Register" + std::to_string(info.param.reg); });

// The two ends of the byte range must arrive in SMB_DATA0 as given, so a mask or a range check on
// the value would show. Register 45 is writable, which keeps the access rule out of the way.
TEST(Write_Value, PassesEveryByteUnchanged)
{
    for (const uint8_t value : {0x00, 0xFF}) {
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        host.Script_Status({0x00, 0x02});
        EXPECT_EQ(Accel_Write(host, lock, 45, value), GS_OK);
        EXPECT_EQ(host.Writes()[2], Write(SMB_DATA0, value));
    }
}

// The whole list is compared, reads included, so one extra port access or a changed order fails.
// The reset of the status comes before the idle check. Register 0x2D is 45, POWER_CTL, and gets
// 0x08. The address is 0x3A here but 0x3B in the axis test, since the lowest bit marks a read on
// the bus.
TEST(Init, ResetsTheStatusThenSwitchesTheDeviceToMeasurement)
{
    Scripted_Host host;
    Scripted_Bus_Lock lock(host);
    host.Script_Status({0x00, 0x02});
    EXPECT_EQ(Accel_Init(host, lock), GS_OK);
    EXPECT_EQ(host.Accesses(), (Accesses{Write(SMB_STATUS, 0xFF), Read(SMB_STATUS, 0x00), Write(SMB_ADDRESS, 0x3A),
                                         Write(SMB_COMMAND, 0x2D), Write(SMB_DATA0, 0x08), Write(SMB_CONTROL, 0x48),
                                         Read(SMB_STATUS, 0x02), Read(SMB_STATUS, 0x02), Write(SMB_STATUS, 0x02)}));
}

// The status stays 0x01, because the last scripted value repeats, and the wait runs out. The reset
// is already written by then; address, command and data must not follow.
TEST(Init, BusyHostGetsOnlyTheStatusReset)
{
    Scripted_Host host;
    Scripted_Bus_Lock lock(host);
    host.Script_Status({0x01});
    EXPECT_EQ(Accel_Init(host, lock), GS_BUSY_TIMEOUT);
    EXPECT_EQ(host.Writes(), (Accesses{Write(SMB_STATUS, 0xFF)}));
}

struct Axis_Case {
    const char *name;
    Axis axis;
    // Register of the low byte; the high byte is in the next one. X starts at 0x32, which is 50,
    // so its pair is 50 and 51.
    uint8_t first_reg;
};

class Axis_Read : public ::testing::TestWithParam<Axis_Case> {};

// A single command has to bring both bytes. Two separate reads would show up as a second address
// and command, and could join bytes from two different samples.
TEST_P(Axis_Read, ReadsItsRegisterPairInOneWordTransaction)
{
    Scripted_Host host;
    Scripted_Bus_Lock lock(host);
    host.Script_Status({0x00, 0x02});
    host.Set_Port(SMB_DATA0, 0xFE);
    host.Set_Port(SMB_DATA1, 0xFF);
    int16_t sample = 0;
    EXPECT_EQ(Accel_Read_Axis(host, lock, GetParam().axis, &sample), GS_OK);
    // Low 0xFE and high 0xFF join to 0xFFFE, which is -2 as a signed 16-bit number.
    EXPECT_EQ(sample, -2);
    EXPECT_EQ(host.Writes(), (Accesses{Write(SMB_ADDRESS, 0x3B), Write(SMB_COMMAND, GetParam().first_reg),
                                       Write(SMB_CONTROL, 0x4C), Write(SMB_STATUS, 0x02)}));
}

INSTANTIATE_TEST_SUITE_P(Axes, Axis_Read,
                         ::testing::Values(Axis_Case{"X", Axis::X, 0x32}, Axis_Case{"Y", Axis::Y, 0x34},
                                           Axis_Case{"Z", Axis::Z, 0x36}),
                         [](const ::testing::TestParamInfo<Axis_Case> &info) { return std::string(info.param.name); });

// The high byte is shifted up by 8 and joined with the low one, then read as signed: 0x34 and 0x12
// give 0x1234, 0x00 and 0x80 give 0x8000, which is -32768. The case 0x00, 0xFF catches swapped
// bytes, which would give 255 instead of -256.
TEST(Axis_Sample, IsTheSignedTwosComplementOfHighAndLow)
{
    struct Case {
        uint8_t low, high;
        int16_t sample;
    };
    for (const Case &c : {Case{0x00, 0x80, -32768}, Case{0xFF, 0xFF, -1}, Case{0x01, 0x00, 1},
                          Case{0x00, 0xFF, -256}, Case{0x34, 0x12, 0x1234}, Case{0xFF, 0x7F, 32767},
                          Case{0x00, 0x00, 0}}) {
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        host.Script_Status({0x00, 0x02});
        host.Set_Port(SMB_DATA0, c.low);
        host.Set_Port(SMB_DATA1, c.high);
        // Preset to a value that no case expects, so a sample that was never written fails even
        // where 0 is the right answer.
        int16_t sample = 0x5A5A;
        EXPECT_EQ(Accel_Read_Axis(host, lock, Axis::Y, &sample), GS_OK);
        EXPECT_EQ(sample, c.sample) << std::hex << "low " << int(c.low) << " high " << int(c.high);
    }
}

// Every operation, run with caller values that must survive a failure.
struct Operation {
    const char *name;
    std::function<int32_t(Scripted_Host &, Bus_Lock_Seam &)> run;
    // True while the out-parameter still holds its preset. Operations without an out-parameter
    // answer true regardless.
    std::function<bool()> untouched;
};

// Shared by the operations and their checks below. A test that calls untouched must set both to
// 0x5A and 0x5A5A before each run, or the result of an earlier operation would look like a change.
uint8_t out_byte;
int16_t out_sample;

// The fixed registers pass the access rule, 0x00 for reading and 0x2D for writing, so the outcome
// depends on the host and the lock alone.
std::vector<Operation> Operations()
{
    auto byte_kept = [] { return out_byte == 0x5A; };
    auto sample_kept = [] { return out_sample == 0x5A5A; };
    auto nothing = [] { return true; };
    return {
        {"Init", [](Scripted_Host &h, Bus_Lock_Seam &l) { return Accel_Init(h, l); }, nothing},
        {"Read", [](Scripted_Host &h, Bus_Lock_Seam &l) { return Accel_Read(h, l, 0x00, &out_byte); }, byte_kept},
        {"Write", [](Scripted_Host &h, Bus_Lock_Seam &l) { return Accel_Write(h, l, 0x2D, 0x08); }, nothing},
        {"XAxis", [](Scripted_Host &h, Bus_Lock_Seam &l) { return Accel_Read_Axis(h, l, Axis::X, &out_sample); }, sample_kept},
        {"YAxis", [](Scripted_Host &h, Bus_Lock_Seam &l) { return Accel_Read_Axis(h, l, Axis::Y, &out_sample); }, sample_kept},
        {"ZAxis", [](Scripted_Host &h, Bus_Lock_Seam &l) { return Accel_Read_Axis(h, l, Axis::Z, &out_sample); }, sample_kept},
    };
}

// A way to make the host fail and the one result that all operations must then report.
struct Failure {
    const char *name;
    std::function<void(Scripted_Host &)> arrange;
    int32_t result;
};

class Operation_Failure : public ::testing::TestWithParam<Failure> {};

TEST_P(Operation_Failure, IsReportedAndLeavesTheOutParameterAlone)
{
    for (const Operation &op : Operations()) {
        SCOPED_TRACE(op.name);
        out_byte = 0x5A;
        out_sample = 0x5A5A;
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        // Bytes that a failing read could wrongly hand out: 0x11, or 0x2211 for an axis, would
        // replace the preset and be noticed.
        host.Set_Port(SMB_DATA0, 0x11);
        host.Set_Port(SMB_DATA1, 0x22);
        GetParam().arrange(host);
        EXPECT_EQ(op.run(host, lock), GetParam().result);
        EXPECT_TRUE(op.untouched());
    }
}

// The first status decides whether the transaction starts: a lasting 0x01 there is
// GS_BUSY_TIMEOUT. After an idle 0x00 it has started, so a status that stays at 0x01 or 0x00 is
// GS_XFER_TIMEOUT, while 0x04 is GS_DEVICE_ERROR.
INSTANTIATE_TEST_SUITE_P(
    Failures, Operation_Failure,
    ::testing::Values(Failure{"NoDriver", [](Scripted_Host &h) { h.Set_Bound(false); }, GS_NO_DRIVER},
                      Failure{"BusyBefore", [](Scripted_Host &h) { h.Script_Status({0x01}); }, GS_BUSY_TIMEOUT},
                      Failure{"BusyAfterStart", [](Scripted_Host &h) { h.Script_Status({0x00, 0x01}); },
                              GS_XFER_TIMEOUT},
                      Failure{"NoDoneFlag", [](Scripted_Host &h) { h.Script_Status({0x00, 0x00}); },
                              GS_XFER_TIMEOUT},
                      Failure{"DeviceError", [](Scripted_Host &h) { h.Script_Status({0x00, 0x04}); },
                              GS_DEVICE_ERROR}),
    [](const ::testing::TestParamInfo<Failure> &info) { return std::string(info.param.name); });

// The lock goes around the bus work of every operation on every path: taken
// before the first port access, given back after the last, exactly once.
struct Bus_Outcome {
    const char *name;
    // There is no expected result beside it, because the lock must be handled alike on success and
    // on failure.
    std::function<void(Scripted_Host &)> arrange;
};

class Bus_Lock_Hold : public ::testing::TestWithParam<Bus_Outcome> {};

TEST_P(Bus_Lock_Hold, SpansTheWholeBusWorkAndIsReleasedOnce)
{
    for (const Operation &op : Operations()) {
        SCOPED_TRACE(op.name);
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        GetParam().arrange(host);
        op.run(host, lock);
        // With no port access at all, the positions for taking and releasing would both be 0 and
        // prove nothing about the order, so the test stops here.
        ASSERT_FALSE(host.Accesses().empty());
        EXPECT_EQ(lock.Waits(), (std::vector<uint32_t>{LOCK_LIMIT_MS}));
        // Positions are counts of port accesses made so far: 0 is before the first one, the full
        // count is after the last. A list with one element also shows that it happened once.
        EXPECT_EQ(lock.Taken_At(), (std::vector<size_t>{0}));
        EXPECT_EQ(lock.Released_At(), (std::vector<size_t>{host.Accesses().size()}));
        EXPECT_EQ(lock.Holds(), 0);
    }
}

// An unbound host is left out, since it makes no port access and the test needs at least one.
// StaleFlags begins with 0x1E, where flags are set but the busy bit 0x01 is clear.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, Bus_Lock_Hold,
    ::testing::Values(Bus_Outcome{"Success", [](Scripted_Host &h) { h.Script_Status({0x00, 0x02}); }},
                      Bus_Outcome{"BusyBefore", [](Scripted_Host &h) { h.Script_Status({0x01}); }},
                      Bus_Outcome{"BusyAfterStart", [](Scripted_Host &h) { h.Script_Status({0x00, 0x01}); }},
                      Bus_Outcome{"NoDoneFlag", [](Scripted_Host &h) { h.Script_Status({0x00, 0x00}); }},
                      Bus_Outcome{"DeviceError", [](Scripted_Host &h) { h.Script_Status({0x00, 0x04}); }},
                      Bus_Outcome{"StaleFlags", [](Scripted_Host &h) { h.Script_Status({0x1E, 0x02}); }}),
    [](const ::testing::TestParamInfo<Bus_Outcome> &info) { return std::string(info.param.name); });

// A wait that timed out gives no ownership, so a release afterwards would be wrong. No status is
// scripted, because no port may be read.
TEST(Bus_Lock, KeptByAnotherUserForTheWholeWaitIsABusyTimeoutWithoutAnyPortAccess)
{
    for (const Operation &op : Operations()) {
        SCOPED_TRACE(op.name);
        out_byte = 0x5A;
        out_sample = 0x5A5A;
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        lock.Answer(Bus_Lock_Wait::TIMED_OUT);
        EXPECT_EQ(op.run(host, lock), GS_BUSY_TIMEOUT);
        EXPECT_TRUE(host.Accesses().empty());
        EXPECT_TRUE(lock.Released_At().empty());
        EXPECT_TRUE(op.untouched());
    }
}

// Windows reports a mutex as abandoned when its owner ended without releasing it. The waiter owns
// it from then on and has to release it as usual.
TEST(Bus_Lock, AbandonedByADeadHolderCountsAsTakenAndIsReleased)
{
    for (const Operation &op : Operations()) {
        SCOPED_TRACE(op.name);
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        lock.Answer(Bus_Lock_Wait::ABANDONED);
        // The dead holder left its transaction's flags behind.
        host.Script_Status({0x06, 0x02});
        // The leftover 0x06 contains 0x04, the flag that means a device error after the start.
        // GS_OK shows that it is not taken for the result of this transaction.
        EXPECT_EQ(op.run(host, lock), GS_OK);
        EXPECT_EQ(lock.Released_At(), (std::vector<size_t>{host.Accesses().size()}));
        EXPECT_EQ(lock.Holds(), 0);
    }
}

// Without a lock the bus work goes ahead unprotected instead of failing, and there is nothing to
// give back.
TEST(Bus_Lock, MissingLockIsNoFailureAndIsNeverReleased)
{
    for (const Operation &op : Operations()) {
        SCOPED_TRACE(op.name);
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        lock.Answer(Bus_Lock_Wait::UNAVAILABLE);
        host.Script_Status({0x00, 0x02});
        EXPECT_EQ(op.run(host, lock), GS_OK);
        EXPECT_FALSE(host.Accesses().empty());
        EXPECT_TRUE(lock.Released_At().empty());
    }
}

// Register 5 is reserved, 0 and 50 are read-only, so a bound host would get GS_BAD_REGISTER for
// these calls. GS_NO_DRIVER shows that the binding is checked first, and the empty wait list that
// it is checked before the lock.
TEST(Binding_First, UnboundLibraryReportsNoDriverEvenForARefusedRegister)
{
    Scripted_Host host;
    Scripted_Bus_Lock lock(host);
    host.Set_Bound(false);
    uint8_t value = 0x5A;
    EXPECT_EQ(Accel_Read(host, lock, 5, &value), GS_NO_DRIVER);
    EXPECT_EQ(Accel_Write(host, lock, 0, 0x01), GS_NO_DRIVER);
    EXPECT_EQ(Accel_Write(host, lock, 50, 0x01), GS_NO_DRIVER);
    EXPECT_TRUE(host.Accesses().empty());
    EXPECT_TRUE(lock.Waits().empty());
    EXPECT_EQ(value, 0x5A);
}

}  // namespace
