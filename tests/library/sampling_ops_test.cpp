// The two sampling operations on a scripted host: one coherent sample in one
// block read, the FIFO drain under one hold of the bus lock, arguments checked
// before anything else, and what the drain's out-parameters say on failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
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

// This marker and the next two differ from what the tests expect to be stored. The count's marker
// in particular is not 0, because 0 is what a failed drain reports.
constexpr int16_t UNTOUCHED = 0x5A5A;
constexpr int32_t COUNT_UNTOUCHED = 77;
constexpr uint8_t FIFO_STATUS_UNTOUCHED = 0xEE;

// The status a clean transaction sees, to its acknowledged done flag.
const std::vector<uint16_t> BYTE_READ_STATUS{0x00, 0x02, 0x02};
// One idle check, one flag for each of the six data bytes, and the done flag seen twice. Each
// sample of a scripted drain uses up one such run of nine values.
const std::vector<uint16_t> BLOCK_READ_STATUS{0x00, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x02, 0x02};

// Builds one long status script from the scripts of single transactions.
void Append(std::vector<uint16_t> &to, const std::vector<uint16_t> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

struct Sample {
    int16_t x, y, z;
};

// Distinct in every axis and every sample, with both signs and both extremes.
Sample Sample_At(int i)
{
    // Sample 0 is {-2, 0x1234, -32768} and sample 1 is {-1, 0x1334, -32767}. Up to i = 39, the
    // highest index used, every axis still fits into 16 bits.
    return {static_cast<int16_t>(i - 2), static_cast<int16_t>(0x1234 + 0x100 * i), static_cast<int16_t>(-32768 + i)};
}

// The six bytes the device sends for a sample, each axis low byte first.
void Append_Bytes(std::vector<uint16_t> &bytes, const Sample &s)
{
    for (const int16_t axis : {s.x, s.y, s.z}) {
        // Going through the unsigned type keeps the sign out of the shift: -2 becomes 0xFFFE and
        // is sent as 0xFE, 0xFF.
        const uint16_t word = static_cast<uint16_t>(axis);
        bytes.push_back(word & 0xFF);
        bytes.push_back(word >> 8);
    }
}

// Counts the start command and not the outcome, so a block read that fails after its start is
// included, and one refused because the host was busy is not.
int Block_Reads_Started(const Scripted_Host &host)
{
    const Accesses &a = host.Accesses();
    return static_cast<int>(std::count(a.begin(), a.end(), Write(SMB_CONTROL, 0x58)));
}

TEST(Xyz_Read, TakesTheThreeAxesFromOneBlockReadOfDataX0)
{
    struct Case {
        std::vector<uint16_t> bytes;
        Sample sample;
    };
    // The low byte comes first: 0x00, 0x80 is 0x8000, read as -32768, and 0xD4, 0xFE is 0xFED4,
    // read as -300. Swapped bytes or lost signs would change these results.
    for (const Case &c : {Case{{0x00, 0x80, 0xFF, 0xFF, 0x34, 0x12}, {-32768, -1, 0x1234}},
                          Case{{0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00}, {32767, 1, 0}},
                          Case{{0xD4, 0xFE, 0x02, 0x00, 0x00, 0x01}, {-300, 2, 256}}}) {
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        host.Script_Status(BLOCK_READ_STATUS);
        host.Script_Port(SMB_BLOCK_DATA, c.bytes);
        int16_t x = UNTOUCHED, y = UNTOUCHED, z = UNTOUCHED;
        EXPECT_EQ(Accel_Read_Xyz(host, lock, &x, &y, &z), GS_OK);
        EXPECT_EQ(x, c.sample.x);
        EXPECT_EQ(y, c.sample.y);
        EXPECT_EQ(z, c.sample.z);
        const Accesses writes = host.Writes();
        // Must be fatal, since the range below reaches three elements into the vector.
        ASSERT_GE(writes.size(), 3u);
        EXPECT_EQ(Accesses(writes.begin(), writes.begin() + 3),
                  (Accesses{Write(SMB_ADDRESS, 0x3A), Write(SMB_DATA1, 0x32), Write(SMB_CONTROL, 0x58)}));
        // A single block read keeps the axes coherent; separate reads could combine halves of two
        // different samples.
        EXPECT_EQ(Block_Reads_Started(host), 1);
    }
}

TEST(Xyz_Read, FailedBlockReadLeavesAllThreeAlone)
{
    // The first script fails at the sixth byte, where 0x84 carries an error beside the byte flag.
    // The second delivers one byte and then stalls. In both cases some of the bytes have already
    // arrived, so axes stored along the way would show.
    for (const std::vector<uint16_t> &status :
         {std::vector<uint16_t>{0x00, 0x81, 0x81, 0x81, 0x81, 0x81, 0x84}, std::vector<uint16_t>{0x00, 0x81, 0x01}}) {
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        host.Script_Status(status);
        host.Script_Port(SMB_BLOCK_DATA, {0x11});
        int16_t x = UNTOUCHED, y = UNTOUCHED, z = UNTOUCHED;
        EXPECT_NE(Accel_Read_Xyz(host, lock, &x, &y, &z), GS_OK);
        EXPECT_EQ(x, UNTOUCHED);
        EXPECT_EQ(y, UNTOUCHED);
        EXPECT_EQ(z, UNTOUCHED);
    }
}

// Each operation with caller values that show what it wrote.
struct Call {
    // Room for 40 samples of three axes, which matches the largest capacity passed below.
    std::array<int16_t, 3 * 40> xyz;
    int32_t count = COUNT_UNTOUCHED;
    uint8_t fifo_status = FIFO_STATUS_UNTOUCHED;

    // A std::array member without an initializer has indeterminate contents, so the marker has to
    // be filled in explicitly.
    Call() { xyz.fill(UNTOUCHED); }
    bool Samples_Untouched() const
    {
        return std::all_of(xyz.begin(), xyz.end(), [](int16_t v) { return v == UNTOUCHED; });
    }
};

struct Bad_Arguments {
    const char *name;
    // The Call is passed by reference so that the test can inspect it after the operation returns.
    std::function<int32_t(Scripted_Host &, Bus_Lock_Seam &, Call &)> run;
};

void PrintTo(const Bad_Arguments &c, std::ostream *out)
{
    *out << c.name;
}

// The parameter is a complete call with one argument spoiled, so one test body covers both
// operations.
class Sampling_Bad_Arguments : public ::testing::TestWithParam<Bad_Arguments> {};

TEST_P(Sampling_Bad_Arguments, AreRefusedBeforeBindingLockOrPort)
{
    Scripted_Host host;
    Scripted_Bus_Lock lock(host);
    // With a clean status script in place, an operation that wrongly went on to the bus would
    // leave port accesses for the checks below to find.
    host.Script_Status(BLOCK_READ_STATUS);
    Call call;
    EXPECT_EQ(GetParam().run(host, lock, call), GS_BAD_ARGUMENT);
    EXPECT_EQ(host.Bind_Checks(), 0);
    EXPECT_TRUE(lock.Waits().empty());
    EXPECT_TRUE(host.Accesses().empty());
    EXPECT_TRUE(call.Samples_Untouched());
    // Stays at its marker: a refused drain does not even set the count to 0. That happens only
    // once the arguments have been accepted.
    EXPECT_EQ(call.count, COUNT_UNTOUCHED);
    EXPECT_EQ(call.fifo_status, FIFO_STATUS_UNTOUCHED);
}

// Shortens the drain call for the tests that vary only the capacity; samples, count and status all
// land in the Call.
int32_t Fifo(Scripted_Host &h, Bus_Lock_Seam &l, Call &c, int32_t capacity)
{
    return Accel_Read_Fifo(h, l, c.xyz.data(), capacity, &c.count, &c.fifo_status);
}

// Each case spoils exactly one argument and keeps the others valid, so a refusal can be traced to
// that argument alone. Capacity is tried at 0, just below it and at the lowest int32_t value.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sampling_Bad_Arguments,
    ::testing::Values(
        Bad_Arguments{"XyzNullX", [](Scripted_Host &h, Bus_Lock_Seam &l,
                                     Call &c) { return Accel_Read_Xyz(h, l, nullptr, &c.xyz[1], &c.xyz[2]); }},
        Bad_Arguments{"XyzNullY", [](Scripted_Host &h, Bus_Lock_Seam &l,
                                     Call &c) { return Accel_Read_Xyz(h, l, &c.xyz[0], nullptr, &c.xyz[2]); }},
        Bad_Arguments{"XyzNullZ", [](Scripted_Host &h, Bus_Lock_Seam &l,
                                     Call &c) { return Accel_Read_Xyz(h, l, &c.xyz[0], &c.xyz[1], nullptr); }},
        Bad_Arguments{"FifoNullSamples",
                      [](Scripted_Host &h, Bus_Lock_Seam &l, Call &c) {
                          return Accel_Read_Fifo(h, l, nullptr, 8, &c.count, &c.fifo_status);
                      }},
        Bad_Arguments{"FifoCapacityZero", [](Scripted_Host &h, Bus_Lock_Seam &l, Call &c) { return Fifo(h, l, c, 0); }},
        Bad_Arguments{"FifoCapacityNegative",
                      [](Scripted_Host &h, Bus_Lock_Seam &l, Call &c) { return Fifo(h, l, c, -1); }},
        Bad_Arguments{"FifoCapacityMostNegative",
                      [](Scripted_Host &h, Bus_Lock_Seam &l, Call &c) { return Fifo(h, l, c, INT32_MIN); }},
        Bad_Arguments{"FifoNullCount",
                      [](Scripted_Host &h, Bus_Lock_Seam &l,
                         Call &c) { return Accel_Read_Fifo(h, l, c.xyz.data(), 8, nullptr, &c.fifo_status); }},
        Bad_Arguments{"FifoNullStatus",
                      [](Scripted_Host &h, Bus_Lock_Seam &l,
                         Call &c) { return Accel_Read_Fifo(h, l, c.xyz.data(), 8, &c.count, nullptr); }}),
    [](const ::testing::TestParamInfo<Bad_Arguments> &info) { return std::string(info.param.name); });

// Lets the frame tests run both sampling operations through the same checks.
struct Operation {
    const char *name;
    std::function<int32_t(Scripted_Host &, Bus_Lock_Seam &, Call &)> run;
    int32_t count_after_frame_failure;  // what a drain that never reached the bus reports
};

// The sample read has no count parameter, so the marker 77 has to survive. The drain reports 0
// even without a driver or a lock, which means that it clears the count before trying either.
std::vector<Operation> Operations()
{
    return {{"Xyz",
             [](Scripted_Host &h, Bus_Lock_Seam &l, Call &c) {
                 return Accel_Read_Xyz(h, l, &c.xyz[0], &c.xyz[1], &c.xyz[2]);
             },
             COUNT_UNTOUCHED},
            {"Fifo", [](Scripted_Host &h, Bus_Lock_Seam &l, Call &c) { return Fifo(h, l, c, 8); }, 0}};
}

TEST(Sampling_Frame, MissingDriverTakesNoLockAndTouchesNoPort)
{
    for (const Operation &op : Operations()) {
        SCOPED_TRACE(op.name);
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        // The host reports no driver, so the operation has to end before it asks for the lock.
        host.Set_Bound(false);
        Call call;
        EXPECT_EQ(op.run(host, lock, call), GS_NO_DRIVER);
        EXPECT_TRUE(lock.Waits().empty());
        EXPECT_TRUE(host.Accesses().empty());
        EXPECT_TRUE(call.Samples_Untouched());
        EXPECT_EQ(call.count, op.count_after_frame_failure);
        // Unlike the count, the status byte is written only when it was really read from the
        // device.
        EXPECT_EQ(call.fifo_status, FIFO_STATUS_UNTOUCHED);
    }
}

TEST(Sampling_Frame, LockKeptByAnotherUserIsABusyTimeoutWithoutAnyPortAccess)
{
    for (const Operation &op : Operations()) {
        SCOPED_TRACE(op.name);
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        lock.Answer(Bus_Lock_Wait::TIMED_OUT);
        Call call;
        EXPECT_EQ(op.run(host, lock, call), GS_BUSY_TIMEOUT);
        // Exactly one wait with the full limit; a timed-out wait is not repeated.
        EXPECT_EQ(lock.Waits(), (std::vector<uint32_t>{LOCK_LIMIT_MS}));
        // The hold belongs to someone else, so there is nothing to give back.
        EXPECT_TRUE(lock.Released_At().empty());
        EXPECT_TRUE(host.Accesses().empty());
        EXPECT_TRUE(call.Samples_Untouched());
        EXPECT_EQ(call.count, op.count_after_frame_failure);
        EXPECT_EQ(call.fifo_status, FIFO_STATUS_UNTOUCHED);
    }
}

// A drain as the device would answer it: FIFO_STATUS, then a sample per
// block read; the block read numbered fail_at (from 0) sees fail_status
// instead, whose last value then repeats.
struct Drain_Case {
    const char *name;
    uint8_t fifo_status;
    int32_t capacity;
    // -1 matches no block read, so the drain meets no failure.
    int fail_at;
    std::vector<uint16_t> fail_status;
    int32_t result;
    int32_t count;
    // Includes a block read that was started and then failed, so it can be one more than the
    // count.
    int block_reads;
};

void PrintTo(const Drain_Case &c, std::ostream *out)
{
    *out << c.name;
}

// Lays the answers out in the order the drain will ask for them. With fail_at 2 the status script
// is the byte read, two clean block reads and then fail_status.
void Script_Drain(Scripted_Host &host, const Drain_Case &c)
{
    std::vector<uint16_t> status = BYTE_READ_STATUS;
    std::vector<uint16_t> bytes;
    // 40 samples are more than the largest case takes, so a drain that reads too far finds further
    // valid samples and is caught by its count.
    for (int i = 0; i < 40; ++i) {
        // Queued before the failure check, so the failing block read also has bytes to deliver and
        // a partly received sample could be noticed.
        Append_Bytes(bytes, Sample_At(i));
        if (i == c.fail_at) {
            Append(status, c.fail_status);
            // Nothing may follow fail_status, because its last value has to be the one that
            // repeats.
            break;
        }
        Append(status, BLOCK_READ_STATUS);
    }
    host.Script_Status(status);
    // A fixed answer is enough here, as the drain reads FIFO_STATUS from this port, while the
    // samples need a sequence.
    host.Set_Port(SMB_DATA0, c.fifo_status);
    host.Script_Port(SMB_BLOCK_DATA, bytes);
}

class Fifo_Drain : public ::testing::TestWithParam<Drain_Case> {};

// One body checks success and failure alike: whatever the result, the first count samples are
// complete and in order, and the rest of the buffer is untouched.
TEST_P(Fifo_Drain, StoresEverySampleTakenAndCountsIt)
{
    const Drain_Case &c = GetParam();
    Scripted_Host host;
    Scripted_Bus_Lock lock(host);
    Script_Drain(host, c);
    Call call;
    EXPECT_EQ(Fifo(host, lock, call, c.capacity), c.result);
    EXPECT_EQ(call.count, c.count);
    // The raw byte is handed out, upper bits included: 0xC2 comes back as 0xC2 although it stands
    // for only two entries.
    EXPECT_EQ(call.fifo_status, c.fifo_status);
    EXPECT_EQ(Block_Reads_Started(host), c.block_reads);
    for (int i = 0; i < c.count; ++i) {
        const Sample s = Sample_At(i);
        EXPECT_EQ(call.xyz[3 * i], s.x) << "sample " << i;
        EXPECT_EQ(call.xyz[3 * i + 1], s.y) << "sample " << i;
        EXPECT_EQ(call.xyz[3 * i + 2], s.z) << "sample " << i;
    }
    // Starts right after the last counted sample, so an axis stored from a failed block read would
    // be found here.
    EXPECT_TRUE(std::all_of(call.xyz.begin() + 3 * c.count, call.xyz.end(), [](int16_t v) { return v == UNTOUCHED; }));
    // FIFO_STATUS first, with the byte-data read of register 57.
    const Accesses writes = host.Writes();
    EXPECT_EQ(Accesses(writes.begin(), writes.begin() + 4),
              (Accesses{Write(SMB_ADDRESS, 0x3B), Write(SMB_COMMAND, 0x39), Write(SMB_CONTROL, 0x48),
                        Write(SMB_STATUS, 0x02)}));
}

// The host is idle, then reports an error where the first byte is expected, so no byte of the
// sample arrives.
const std::vector<uint16_t> DEVICE_ERROR_AT_ADDRESS{0x00, 0x05};
// Two bytes arrive, then 0x01 repeats with neither a byte flag nor a done flag until the transfer
// limit ends it.
const std::vector<uint16_t> STUCK_AT_BYTE_3{0x00, 0x81, 0x81, 0x01};
// The host never becomes idle, so the transaction is not even started.
const std::vector<uint16_t> BUSY_BEFORE{0x01};

// The number of samples is the smaller of the entry count and the capacity: 0x05 with room for 2
// gives 2, and 0x21 with room for 40 gives 33. The entry count is the low six bits, so 0xC2 gives
// 2. When the block read at index 2 fails, two samples are kept but three reads were started.
// BusyHostPartWay has one of each, since the busy host stops the second read before its start
// command.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fifo_Drain,
    ::testing::Values(Drain_Case{"AllEntries", 0x03, 8, -1, {}, GS_OK, 3, 3},
                      Drain_Case{"Empty", 0x00, 8, -1, {}, GS_OK, 0, 0},
                      Drain_Case{"EntriesAboveCapacityStayInTheDevice", 0x05, 2, -1, {}, GS_OK, 2, 2},
                      Drain_Case{"CapacityOne", 0x04, 1, -1, {}, GS_OK, 1, 1},
                      Drain_Case{"FullFifoAndTheOutputRegisters", 0x21, 40, -1, {}, GS_OK, 33, 33},
                      Drain_Case{"EntriesOnlyFromBits5To0", 0xC2, 8, -1, {}, GS_OK, 2, 2},
                      Drain_Case{"ErrorPartWayKeepsTheSamplesTaken", 0x05, 8, 2, DEVICE_ERROR_AT_ADDRESS,
                                 GS_DEVICE_ERROR, 2, 3},
                      Drain_Case{"ErrorAtTheFirstSample", 0x05, 8, 0, DEVICE_ERROR_AT_ADDRESS, GS_DEVICE_ERROR, 0, 1},
                      Drain_Case{"TimeOutPartWay", 0x05, 8, 3, STUCK_AT_BYTE_3, GS_XFER_TIMEOUT, 3, 4},
                      Drain_Case{"BusyHostPartWay", 0x05, 8, 1, BUSY_BEFORE, GS_BUSY_TIMEOUT, 1, 1}),
    [](const ::testing::TestParamInfo<Drain_Case> &info) { return std::string(info.param.name); });

TEST(Fifo_Drain_Status, FailedReadOfFifoStatusReportsNothingAndReadsNoSample)
{
    struct Case {
        const char *name;
        std::vector<uint16_t> status;
        int32_t result;
    };
    // Three ways for the first transaction to fail: an error from the device, a host that is busy
    // from the beginning, and a done flag that never comes.
    for (const Case &c : {Case{"DeviceError", {0x00, 0x04}, GS_DEVICE_ERROR}, Case{"Busy", {0x01}, GS_BUSY_TIMEOUT},
                          Case{"NoDone", {0x00, 0x00}, GS_XFER_TIMEOUT}}) {
        SCOPED_TRACE(c.name);
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        host.Script_Status(c.status);
        // The port holds a plausible five entries, so a drain that used the value in spite of the
        // failed read would start reading samples.
        host.Set_Port(SMB_DATA0, 0x05);
        Call call;
        EXPECT_EQ(Fifo(host, lock, call, 8), c.result);
        // The count is 0 and not the marker, so a caller can loop over it without looking at the
        // result first.
        EXPECT_EQ(call.count, 0);
        EXPECT_EQ(call.fifo_status, FIFO_STATUS_UNTOUCHED);
        EXPECT_EQ(Block_Reads_Started(host), 0);
        EXPECT_TRUE(call.Samples_Untouched());
    }
}

// Releasing the lock between samples would let another user of the bus in during the drain, so one
// wait and one release have to cover it all.
TEST(Fifo_Drain_Lock, OneHoldSpansTheStatusReadAndEverySample)
{
    struct Case {
        const char *name;
        int fail_at;
        std::vector<uint16_t> fail_status;
    };
    for (const Case &c : {Case{"Success", -1, {}}, Case{"ErrorPartWay", 2, DEVICE_ERROR_AT_ADDRESS},
                          Case{"TimeOutPartWay", 1, STUCK_AT_BYTE_3}}) {
        SCOPED_TRACE(c.name);
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        // Script_Drain uses only the status byte and the two failure fields; the capacity,
        // expected result and counts in this case are not read.
        Script_Drain(host, Drain_Case{c.name, 0x04, 8, c.fail_at, c.fail_status, GS_OK, 0, 0});
        Call call;
        // The result is left unchecked because Fifo_Drain covers it; only the lock's record
        // matters here.
        Fifo(host, lock, call, 8);
        EXPECT_EQ(lock.Waits(), (std::vector<uint32_t>{LOCK_LIMIT_MS}));
        EXPECT_EQ(lock.Taken_At(), (std::vector<size_t>{0}));
        // The release comes after the last port access in the failing cases too, so whatever the
        // drain does on the bus after an error is still under the lock.
        EXPECT_EQ(lock.Released_At(), (std::vector<size_t>{host.Accesses().size()}));
        EXPECT_EQ(lock.Holds(), 0);
    }
}

TEST(Xyz_Lock, OneHoldSpansTheBlockRead)
{
    // One transfer that completes and one that stalls after two bytes, because the lock has to be
    // given back on both paths.
    for (const std::vector<uint16_t> &status : {BLOCK_READ_STATUS, STUCK_AT_BYTE_3}) {
        Scripted_Host host;
        Scripted_Bus_Lock lock(host);
        host.Script_Status(status);
        Call call;
        Accel_Read_Xyz(host, lock, &call.xyz[0], &call.xyz[1], &call.xyz[2]);
        EXPECT_EQ(lock.Taken_At(), (std::vector<size_t>{0}));
        EXPECT_EQ(lock.Released_At(), (std::vector<size_t>{host.Accesses().size()}));
        EXPECT_EQ(lock.Holds(), 0);
    }
}

}  // namespace
