// Every accelerometer operation over a host, clock and system-wide bus lock
// scripted from the fuzz input: status values, data values, skipped reads,
// clock steps and the lock's answer. Once the input is used up the status
// repeats and the clock advances at least 1 ms per read (a power of two the
// input chose), so every wait ends.
//
// Each call is walked against the bus protocol as written here, with the port
// numbers, bits and time limits spelled out independently. The walk says what
// must happen, not only what must not: flags that stand before a transaction
// are cleared before it is loaded, an error flag is cleared before the call
// returns, GS_OK comes only after the done flag was seen and acknowledged, and
// a wait gives up only once its limit has passed on the clock. The block read
// of a sample has its own: stale flags (BYTE_DONE among them) and the block
// buffer cleared first, each byte read and acknowledged, LAST_BYTE written
// before the acknowledgement of the byte before the last, one time limit from
// the start, and the kill after a time-out with every flag cleared. The FIFO
// drain walks its status read and then each of its block reads. The result the
// walk arrives at must be the call's, and the out-parameters hold what the
// host gave. A wait reads the clock as it begins and once after each status
// read; its limit is measured between those readings.
//
// FuzzedDataProvider takes integers from the end of the input: a seed lists its
// decisions from the last byte backwards. With HALVIK_FUZZ_SHOW set, each input
// prints what it reached (operation, lock answer, result), to check that a
// seed reaches what its name says.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "fuzz_check.h"
#include "Halvik_Gsensor.h"
#include "accelerometer.h"
#include "bus_lock_seam.h"
#include "port_seam.h"

namespace {

constexpr uint16_t STATUS = 0xE000;
constexpr uint16_t CONTROL = 0xE002;
constexpr uint16_t COMMAND = 0xE003;
constexpr uint16_t ADDRESS = 0xE004;
constexpr uint16_t DATA0 = 0xE005;
constexpr uint16_t DATA1 = 0xE006;
constexpr uint16_t BLOCK_DATA = 0xE007;
constexpr uint16_t AUX_CONTROL = 0xE00D;

constexpr uint16_t BUSY = 0x01;
constexpr uint16_t DONE = 0x02;
constexpr uint16_t ERRORS = 0x1C;    // device error, bus error, failed
constexpr uint16_t OUTCOME = 0x1E;  // done and the errors
constexpr uint16_t RESET_ALL = 0xFF;
constexpr uint16_t BYTE_DONE = 0x80;
constexpr uint16_t BLOCK_FLAGS = 0x9E;  // BYTE_DONE and the outcome flags
constexpr uint16_t FAILED = 0x10;

constexpr uint16_t KILL = 0x02;
constexpr uint16_t BLOCK_START = 0x58;  // I2C block read with START
constexpr uint16_t BLOCK_START_LAST = 0x78;  // the same with LAST_BYTE: one byte wanted
constexpr uint16_t BLOCK_LAST_BYTE = 0x38;  // LAST_BYTE without START
constexpr uint16_t AUX_IN_THE_WAY = 0x03;  // the 32-byte buffer and PEC
constexpr uint16_t DATAX0 = 0x32;
constexpr uint16_t FIFO_STATUS = 0x39;
constexpr int SAMPLE_BYTES = 6;

constexpr uint64_t IDLE_LIMIT_MS = 1000;
constexpr uint64_t XFER_LIMIT_MS = 5000;
constexpr uint64_t DONE_LIMIT_MS = 1000;
constexpr uint64_t KILL_LIMIT_MS = 10;
constexpr uint32_t LOCK_LIMIT_MS = 1000;

constexpr uint64_t CLOCK_WRAP = uint64_t{1} << 32;

// What the input says, one decision at a time; fixed answers once it is used up.
class Script {
public:
    Script(const uint8_t* data, size_t size) : input_(data, size) {}

    bool Used_Up() { return input_.remaining_bytes() == 0; }
    uint8_t Byte() { return input_.ConsumeIntegral<uint8_t>(); }
    uint32_t Word32() { return input_.ConsumeIntegral<uint32_t>(); }
    bool Bit() { return input_.ConsumeBool(); }
    template <typename T>
    T In_Range(T low, T high) { return input_.ConsumeIntegralInRange<T>(low, high); }

private:
    FuzzedDataProvider input_;
};

// One thing the operation did through the seam, in order.
struct Event {
    enum Kind { READ, SKIPPED_READ, WRITE, CLOCK } kind;
    uint16_t port;
    uint16_t value;
    uint64_t ms;  // CLOCK: the unwrapped time the operation was given
};

// The host and the clock behind the port seam, recording every access and
// every clock reading.
class Fuzz_Host final : public halvik::Port_Seam {
public:
    Fuzz_Host(Script& script, bool bound, bool lossy, uint64_t final_step_ms)
        : script_(script), bound_(bound), lossy_(lossy), final_step_ms_(final_step_ms), now_(script.Word32())
    {
    }

    bool Ensure_Bound() override { return bound_; }

    bool Read_Port(uint16_t port, uint16_t& value) override
    {
        if (lossy_ && !script_.Used_Up() && script_.Bit()) {
            events.push_back({Event::SKIPPED_READ, port, 0, 0});
            return false;
        }
        uint16_t delivered;
        if (port == STATUS) {
            if (!script_.Used_Up())
                last_status_ = script_.Byte();
            delivered = last_status_;
        } else {
            delivered = script_.Byte();
        }
        events.push_back({Event::READ, port, delivered, 0});
        value = delivered;
        return true;
    }

    void Write_Port(uint16_t port, uint16_t value) override { events.push_back({Event::WRITE, port, value, 0}); }

    uint32_t Now_Ms() override
    {
        if (clock_reads_ > 0) {
            uint64_t step = final_step_ms_;
            if (!script_.Used_Up()) {
                // Small steps, and steps large enough to reach a limit in a few reads.
                const uint8_t b = script_.Byte();
                step = b < 0x40 ? 0 : b < 0x80 ? 1 : b < 0xC0 ? (b - 0x80u) * 32u : (b - 0xC0u) * 256u;
            }
            now_ += step;
        }
        ++clock_reads_;
        events.push_back({Event::CLOCK, 0, 0, now_});
        return static_cast<uint32_t>(now_);  // wraps as the real clock does
    }

    std::vector<Event> events;

private:
    Script& script_;
    bool bound_;
    bool lossy_;
    uint64_t final_step_ms_;
    uint64_t now_;  // unwrapped, so elapsed time is plain subtraction here
    uint64_t clock_reads_ = 0;
    uint16_t last_status_ = 0;
};

// The lock answers one way for the whole call, and notes how many events the
// host had seen at each wait and each release.
class Fuzz_Lock final : public halvik::Bus_Lock_Seam {
public:
    Fuzz_Lock(const Fuzz_Host& host, halvik::Bus_Lock_Wait answer) : host_(host), answer_(answer) {}

    halvik::Bus_Lock_Wait Wait_Bus_Lock(uint32_t limit_ms) override
    {
        Check(!held, "waited for the lock while holding it");
        waits.push_back(host_.events.size());
        limits.push_back(limit_ms);
        held = answer_ == halvik::Bus_Lock_Wait::ACQUIRED || answer_ == halvik::Bus_Lock_Wait::ABANDONED;
        return answer_;
    }

    void Release_Bus_Lock() override
    {
        Check(held, "released a lock it did not hold");
        held = false;
        releases.push_back(host_.events.size());
    }

    std::vector<size_t> waits;
    std::vector<uint32_t> limits;
    std::vector<size_t> releases;
    bool held = false;

private:
    const Fuzz_Host& host_;
    halvik::Bus_Lock_Wait answer_;
};

enum class Operation { INIT, READ, WRITE, X_AXIS, Y_AXIS, Z_AXIS, XYZ, FIFO, COUNT };

const char* Operation_Name(Operation operation)
{
    constexpr const char* NAMES[] = {"init", "read", "write", "x_axis", "y_axis", "z_axis", "xyz", "fifo"};
    return NAMES[static_cast<int>(operation)];
}

bool Read_Refused(uint8_t reg)
{
    return reg >= 1 && reg <= 28;
}

bool Write_Refused(uint8_t reg)
{
    return reg <= 28 || reg == 43 || reg == 48 || (reg >= 50 && reg <= 55) || reg == 57;
}

constexpr int16_t MARK = 0x5A5A;
constexpr int32_t COUNT_MARK = 0x5A5A5A5A;

struct Call {
    Operation operation = Operation::INIT;
    uint8_t reg = 0;
    uint8_t value = 0;
    int32_t result = 0;
    // The caller's storage, with a marker that must survive every failure.
    uint8_t out_byte = 0x5A;
    int16_t out_sample = MARK;
    // The sampling operations': X, Y, Z, and the FIFO drain's buffer of
    // exactly its capacity, its count and its status byte.
    int16_t out_xyz[3] = {MARK, MARK, MARK};
    std::vector<int16_t> fifo;
    int32_t count = COUNT_MARK;
    uint8_t fifo_status = 0x5A;

    // Which of the sampling operations' pointers are null: REG 0xE0 to 0xE7
    // names them in its low bits; other values none.
    bool Null(int which) const { return (reg & 0xF8) == 0xE0 && (reg & (1 << which)) != 0; }
    int32_t Capacity() const { return static_cast<int8_t>(value); }
    bool Bad_Arguments() const
    {
        if (operation == Operation::XYZ)
            return Null(0) || Null(1) || Null(2);
        if (operation == Operation::FIFO)
            return Null(0) || Null(1) || Null(2) || Capacity() < 1;
        return false;
    }
};

// The one place the operations are called.
void Run(Call& call, Fuzz_Host& host, Fuzz_Lock& lock)
{
    switch (call.operation) {
    case Operation::INIT:
        call.result = halvik::Accel_Init(host, lock);
        break;
    case Operation::READ:
        call.result = halvik::Accel_Read(host, lock, call.reg, &call.out_byte);
        break;
    case Operation::WRITE:
        call.result = halvik::Accel_Write(host, lock, call.reg, call.value);
        break;
    case Operation::X_AXIS:
        call.result = halvik::Accel_Read_Axis(host, lock, halvik::Axis::X, &call.out_sample);
        break;
    case Operation::Y_AXIS:
        call.result = halvik::Accel_Read_Axis(host, lock, halvik::Axis::Y, &call.out_sample);
        break;
    case Operation::Z_AXIS:
        call.result = halvik::Accel_Read_Axis(host, lock, halvik::Axis::Z, &call.out_sample);
        break;
    case Operation::XYZ:
        call.result = halvik::Accel_Read_Xyz(host, lock, call.Null(0) ? nullptr : &call.out_xyz[0],
                                             call.Null(1) ? nullptr : &call.out_xyz[1],
                                             call.Null(2) ? nullptr : &call.out_xyz[2]);
        break;
    case Operation::FIFO:
        call.fifo.assign(3 * static_cast<size_t>(std::max(call.Capacity(), 1)), MARK);
        call.result = halvik::Accel_Read_Fifo(host, lock, call.Null(0) ? nullptr : call.fifo.data(), call.Capacity(),
                                              call.Null(1) ? nullptr : &call.count,
                                              call.Null(2) ? nullptr : &call.fifo_status);
        break;
    case Operation::COUNT:
        break;
    }
}

// Binding, then the access rule, then one wait for the lock before any port
// access; a held lock is given back once, after the last one.
void Check_Lock(const Call& call, const Fuzz_Host& host, const Fuzz_Lock& lock, halvik::Bus_Lock_Wait answer)
{
    const bool refused =
        call.result == GS_NO_DRIVER || call.result == GS_BAD_REGISTER || call.result == GS_BAD_ARGUMENT;
    if (refused) {
        Check(lock.waits.empty(), "a refused or unbound call waited for the lock");
        return;
    }
    Check(lock.waits.size() == 1 && lock.waits[0] == 0, "not one wait for the lock before the first port access");
    Check(lock.limits[0] == LOCK_LIMIT_MS, "the lock's wait is not bounded at 1000 ms");
    Check(!lock.held, "the lock is still held after the call");
    switch (answer) {
    case halvik::Bus_Lock_Wait::TIMED_OUT:
        Check(lock.releases.empty(), "released a lock that timed out");
        break;
    case halvik::Bus_Lock_Wait::UNAVAILABLE:
        Check(lock.releases.empty(), "released a lock that does not exist");
        break;
    default:
        Check(lock.releases.size() == 1 && lock.releases[0] == host.events.size(),
              "the lock not released once, after the last port access");
    }
}

// The transaction each operation must load: address byte, command, data byte
// (none for reads), control value, and the data ports read before the done wait.
struct Transaction {
    uint16_t address;
    uint16_t command;
    std::optional<uint16_t> data0;
    uint16_t control;
    int data_bytes;
};

Transaction Transaction_Of(const Call& call)
{
    switch (call.operation) {
    case Operation::INIT:
        return {0x3A, 0x2D, 0x08, 0x48, 0};
    case Operation::READ:
        return {0x3B, call.reg, std::nullopt, 0x48, 1};
    case Operation::WRITE:
        return {0x3A, call.reg, call.value, 0x48, 0};
    case Operation::X_AXIS:
        return {0x3B, 0x32, std::nullopt, 0x4C, 2};
    case Operation::Y_AXIS:
        return {0x3B, 0x34, std::nullopt, 0x4C, 2};
    default:
        return {0x3B, 0x36, std::nullopt, 0x4C, 2};
    }
}

// Reads the recorded events in the protocol's order; any event out of that
// order is a failure named by what was expected instead.
class Walk {
public:
    explicit Walk(const std::vector<Event>& events) : events_(events) {}

    bool At_End() const { return next_ == events_.size(); }
    std::optional<Event> Peek() const
    {
        return At_End() ? std::nullopt : std::optional<Event>(events_[next_]);
    }

    const Event& Take(const char* missing)
    {
        Check(!At_End(), missing);
        return events_[next_++];
    }

    uint64_t Clock(const char* missing)
    {
        const Event& event = Take(missing);
        Check(event.kind == Event::CLOCK, missing);
        return event.ms;
    }

    // A status or data read; a skipped one leaves `value` as it was.
    void Read(uint16_t port, uint16_t& value, const char* missing)
    {
        const Event& event = Take(missing);
        Check((event.kind == Event::READ || event.kind == Event::SKIPPED_READ) && event.port == port, missing);
        if (event.kind == Event::READ)
            value = event.value;
    }

    // A status write that clears at least `must_clear` and nothing the host
    // did not show in `shown`.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the flags that must go, then the status they stood in
    void Clear(uint16_t must_clear, uint16_t shown, const char* missing)
    {
        const Event& event = Take(missing);
        Check(event.kind == Event::WRITE && event.port == STATUS, missing);
        Check((event.value & must_clear) == must_clear, missing);
        Check(event.value != 0 && (event.value & BUSY) == 0 && (event.value & ~shown) == 0,
              "status written with flags it did not find");
    }

private:
    const std::vector<Event>& events_;
    size_t next_ = 0;
};

struct Wait_End {
    bool timed_out;
    uint16_t status;  // the last status the wait took in (0 when every read was skipped)
};

// Polls until the host shows no busy; gives up once `limit_ms` have passed,
// and the time test comes before the busy test.
Wait_End Walk_Idle_Wait(Walk& walk, uint64_t limit_ms)
{
    const uint64_t start = walk.Clock("a wait that did not read the clock first");
    uint16_t status = 0;
    for (;;) {
        walk.Read(STATUS, status, "a wait for an idle host gave up before its limit without seeing idle");
        const uint64_t now = walk.Clock("no clock reading after a status read");
        if (now - start >= limit_ms)
            return {true, status};
        if ((status & BUSY) == 0)
            return {false, status};
    }
}

// Polls until the done flag shows and acknowledges it; gives up once more than
// `limit_ms` have passed.
Wait_End Walk_Done_Wait(Walk& walk, uint64_t limit_ms)
{
    const uint64_t start = walk.Clock("a done wait that did not read the clock first");
    for (;;) {
        uint16_t status = 0;
        walk.Read(STATUS, status, "a wait for the done flag gave up before its limit");
        if (status & DONE) {
            walk.Clear(DONE, status, "the done flag seen and not acknowledged");
            return {false, status};
        }
        if (walk.Clock("no clock reading after a status read") - start > limit_ms)
            return {true, status};
    }
}

// One transaction: idle wait, standing flags cleared, the load, the start,
// the transfer wait, its error flags cleared or its data read, the done wait.
// Returns the result the call must give; `data` gets the bytes read (0 for a
// skipped read, as the caller's variables start).
int32_t Walk_Transaction(Walk& walk, const Transaction& expected, std::vector<uint16_t>& data)
{
    const Wait_End idle = Walk_Idle_Wait(walk, IDLE_LIMIT_MS);
    if (idle.timed_out)
        return GS_BUSY_TIMEOUT;
    if ((idle.status & OUTCOME) != 0)
        walk.Clear(idle.status & OUTCOME, idle.status, "flags standing before a transaction not cleared before its load");

    bool address = false, command = false, data0 = false;
    for (;;) {
        const Event& event = walk.Take("a transaction loaded and never started");
        Check(event.kind == Event::WRITE, "a transaction loaded and never started");
        if (event.port == CONTROL) {
            Check(event.value == expected.control, "the wrong protocol started");
            break;
        }
        if (event.port == ADDRESS) {
            Check(!address && event.value == expected.address, "wrong or repeated address byte");
            address = true;
        } else if (event.port == COMMAND) {
            Check(!command && event.value == expected.command, "wrong or repeated command");
            command = true;
        } else if (event.port == DATA0) {
            Check(!data0 && expected.data0 && event.value == *expected.data0, "wrong or repeated data byte");
            data0 = true;
        } else {
            Fail(event.port == STATUS ? "status written during the load" : "write to a port never written");
        }
    }
    Check(address && command && data0 == expected.data0.has_value(), "started before the transaction was loaded");

    const Wait_End transfer = Walk_Idle_Wait(walk, XFER_LIMIT_MS);
    if (transfer.timed_out)
        return GS_XFER_TIMEOUT;
    if ((transfer.status & ERRORS) != 0) {
        walk.Clear(transfer.status & ERRORS, transfer.status, "an error flag left standing");
        return GS_DEVICE_ERROR;
    }
    for (int i = 0; i < expected.data_bytes; ++i) {
        uint16_t value = 0;
        walk.Read(i == 0 ? DATA0 : DATA1, value, "the data ports not read low byte, then high byte");
        data.push_back(value);
    }
    if (Walk_Done_Wait(walk, DONE_LIMIT_MS).timed_out)
        return GS_XFER_TIMEOUT;
    return GS_OK;
}

// Polls status against the block read's one clock, started at the start write:
// the time test comes before `ready`.
template <typename Ready>
Wait_End Walk_Transfer_Poll(Walk& walk, uint64_t start, Ready ready)
{
    uint16_t status = 0;
    for (;;) {
        walk.Read(STATUS, status, "a block read's wait gave up before 5000 ms from its start");
        if (walk.Clock("no clock reading after a status read") - start >= XFER_LIMIT_MS)
            return {true, status};
        if (ready(status))
            return {false, status};
    }
}

// The kill of a block read that ran out of time: KILL, a bounded wait for the
// failed flag, KILL cleared, and every flag, BYTE_DONE among them, cleared.
void Walk_Kill(Walk& walk)
{
    const Event& kill = walk.Take("a block read that timed out was not killed");
    Check(kill.kind == Event::WRITE && kill.port == CONTROL && (kill.value & KILL) != 0,
          "a block read that timed out was not killed");
    const uint64_t start = walk.Clock("the kill's wait did not read the clock first");
    uint16_t status = 0;
    for (;;) {
        walk.Read(STATUS, status, "the kill's wait for the failed flag ended early");
        if (status & FAILED)
            break;
        if (walk.Clock("no clock reading after a status read") - start >= KILL_LIMIT_MS)
            break;
    }
    const Event& release = walk.Take("KILL left set after the kill");
    Check(release.kind == Event::WRITE && release.port == CONTROL && (release.value & KILL) == 0,
          "KILL left set after the kill");
    const Event& clear = walk.Take("the flags left standing after a kill");
    Check(clear.kind == Event::WRITE && clear.port == STATUS && (clear.value & BLOCK_FLAGS) == BLOCK_FLAGS &&
              (clear.value & BUSY) == 0,
          "the flags, BYTE_DONE among them, not all cleared after a kill");
}

// One I2C block read of `length` bytes from `first` on; `data` gets the bytes.
int32_t Walk_Block_Read(Walk& walk, uint16_t first, int length, std::vector<uint16_t>& data)
{
    const Wait_End idle = Walk_Idle_Wait(walk, IDLE_LIMIT_MS);
    if (idle.timed_out)
        return GS_BUSY_TIMEOUT;
    if ((idle.status & BLOCK_FLAGS) != 0)
        walk.Clear(idle.status & BLOCK_FLAGS, idle.status, "flags standing before a block read not cleared first");
    uint16_t aux = 0;
    walk.Read(AUX_CONTROL, aux, "the auxiliary control not read before a block read");
    if ((aux & AUX_IN_THE_WAY) != 0) {
        const Event& event = walk.Take("the block buffer or PEC left on for a block read");
        Check(event.kind == Event::WRITE && event.port == AUX_CONTROL && event.value == (aux & ~AUX_IN_THE_WAY & 0xFF),
              "the block buffer or PEC left on for a block read");
    }
    bool address = false, reg = false;
    for (;;) {
        const Event& event = walk.Take("a block read loaded and never started");
        Check(event.kind == Event::WRITE, "a block read loaded and never started");
        if (event.port == CONTROL) {
            Check(event.value == (length == 1 ? BLOCK_START_LAST : BLOCK_START), "the wrong block read started");
            break;
        }
        if (event.port == ADDRESS) {
            Check(!address && event.value == 0x3A, "wrong or repeated address byte for a block read");
            address = true;
        } else if (event.port == DATA1) {
            Check(!reg && event.value == first, "wrong or repeated first register for a block read");
            reg = true;
        } else {
            Fail("a block read loaded through another port");
        }
    }
    Check(address && reg, "a block read started before it was loaded");

    const uint64_t start = walk.Clock("a block read without a clock reading at its start");
    int32_t result = GS_OK;
    for (int i = 1; i <= length && result == GS_OK; ++i) {
        const Wait_End byte = Walk_Transfer_Poll(walk, start, [](uint16_t status) {
            return (status & (BYTE_DONE | ERRORS)) != 0;
        });
        if (byte.timed_out) {
            result = GS_XFER_TIMEOUT;
            break;
        }
        if ((byte.status & ERRORS) != 0) {
            walk.Clear(byte.status & BLOCK_FLAGS, byte.status, "flags left standing after an error in a block read");
            return GS_DEVICE_ERROR;
        }
        uint16_t value = 0;
        walk.Read(BLOCK_DATA, value, "a byte of the block not read before it was acknowledged");
        data.push_back(value);
        if (i + 1 == length) {
            const Event& last = walk.Take("LAST_BYTE not written before the byte before the last was acknowledged");
            Check(last.kind == Event::WRITE && last.port == CONTROL && last.value == BLOCK_LAST_BYTE,
                  "LAST_BYTE not written before the byte before the last was acknowledged");
        }
        const Event& ack = walk.Take("a byte of the block not acknowledged");
        Check(ack.kind == Event::WRITE && ack.port == STATUS && (ack.value & BYTE_DONE) != 0 &&
                  (ack.value & ~byte.status) == 0,
              "a byte of the block not acknowledged, or with flags it did not find");
    }
    if (result == GS_OK) {
        const Wait_End end = Walk_Transfer_Poll(walk, start, [](uint16_t status) { return (status & BUSY) == 0; });
        if (!end.timed_out && (end.status & ERRORS) != 0) {
            walk.Clear(end.status & BLOCK_FLAGS, end.status, "flags left standing after an error in a block read");
            return GS_DEVICE_ERROR;
        }
        if (end.timed_out || Walk_Done_Wait(walk, DONE_LIMIT_MS).timed_out)
            result = GS_XFER_TIMEOUT;
    }
    if (result == GS_XFER_TIMEOUT)
        Walk_Kill(walk);
    return result;
}

int16_t Sample_Of(const std::vector<uint16_t>& bytes, size_t first)
{
    const int word = (bytes[first + 1] & 0xFF) * 256 + (bytes[first] & 0xFF);
    return static_cast<int16_t>(word >= 0x8000 ? word - 0x10000 : word);
}

// The sampling operations after their arguments: the XYZ read, or the FIFO
// drain's status read and block reads. Checks what they stored as it goes.
int32_t Walk_Sampling(Walk& walk, const Call& call)
{
    std::vector<uint16_t> bytes;
    if (call.operation == Operation::XYZ) {
        const int32_t result = Walk_Block_Read(walk, DATAX0, SAMPLE_BYTES, bytes);
        for (size_t axis = 0; axis < 3; ++axis)
            Check(call.out_xyz[axis] == (result == GS_OK ? Sample_Of(bytes, 2 * axis) : MARK),
                  result == GS_OK ? "a sample is not the host's" : "XYZ written on failure");
        return result;
    }
    std::vector<uint16_t> status_byte;
    int32_t result = Walk_Transaction(walk, {0x3B, FIFO_STATUS, std::nullopt, 0x48, 1}, status_byte);
    Check(call.fifo_status == (result == GS_OK ? status_byte[0] : 0x5A),
          "FIFO_STATUS stored other than once its read succeeded");
    int32_t stored = 0;
    if (result == GS_OK) {
        const int32_t wanted = std::min(status_byte[0] & 0x3F, call.Capacity());
        for (; stored < wanted; ++stored) {
            bytes.clear();
            result = Walk_Block_Read(walk, DATAX0, SAMPLE_BYTES, bytes);
            if (result != GS_OK)
                break;
            for (size_t axis = 0; axis < 3; ++axis)
                Check(call.fifo[3 * static_cast<size_t>(stored) + axis] == Sample_Of(bytes, 2 * axis),
                      "a sample of the drain is not the host's");
        }
    }
    Check(call.count == stored, "the drain's count is not the samples it took");
    for (size_t i = 3 * static_cast<size_t>(stored); i < call.fifo.size(); ++i)
        Check(call.fifo[i] == MARK, "the drain wrote past the samples it took");
    return result;
}

void Check_Call(const Call& call, const Fuzz_Host& host, bool bound, halvik::Bus_Lock_Wait lock_answer)
{
    const bool refused = (call.operation == Operation::READ && Read_Refused(call.reg)) ||
                         (call.operation == Operation::WRITE && Write_Refused(call.reg));
    Walk walk(host.events);
    std::vector<uint16_t> data;
    const bool sampling = call.operation == Operation::XYZ || call.operation == Operation::FIFO;
    bool walked = false;
    int32_t expected;
    if (call.Bad_Arguments())
        expected = GS_BAD_ARGUMENT;
    else if (!bound)
        expected = GS_NO_DRIVER;
    else if (refused)
        expected = GS_BAD_REGISTER;
    else if (lock_answer == halvik::Bus_Lock_Wait::TIMED_OUT)
        expected = GS_BUSY_TIMEOUT;
    else {
        if (call.operation == Operation::INIT) {
            const std::optional<Event> first = walk.Peek();
            Check(first && first->kind == Event::WRITE && first->port == STATUS && first->value == RESET_ALL,
                  "InitAccelerometer's status reset does not come first");
            walk.Take("");
        }
        expected = sampling ? Walk_Sampling(walk, call) : Walk_Transaction(walk, Transaction_Of(call), data);
        walked = true;
    }
    Check(walk.At_End(), "the bus touched after the call's outcome was settled");
    Check(call.result == expected, "a result the host's answers do not give");
    if (call.operation == Operation::FIFO && !call.Null(1) && !walked) {
        // Written 0 once the arguments pass, whatever follows.
        Check(call.count == (expected == GS_BAD_ARGUMENT ? COUNT_MARK : 0),
              expected == GS_BAD_ARGUMENT ? "the drain's count written for bad arguments"
                                          : "the drain's count not written 0 once its arguments passed");
    }
    if (sampling && !walked) {
        Check(call.out_xyz[0] == MARK && call.out_xyz[1] == MARK && call.out_xyz[2] == MARK,
              "XYZ written without a read");
        Check(call.fifo_status == 0x5A, "FIFO_STATUS written without a read");
        for (const int16_t value : call.fifo)
            Check(value == MARK, "the drain's buffer written without a read");
    }

    if (sampling) {
        Check(call.out_byte == 0x5A && call.out_sample == MARK, "another operation's out-parameter written");
        return;
    }
    const bool reads_byte = call.operation == Operation::READ;
    const bool reads_word = call.operation == Operation::X_AXIS || call.operation == Operation::Y_AXIS ||
                            call.operation == Operation::Z_AXIS;
    if (call.result == GS_OK && reads_byte)
        Check(call.out_byte == data[0], "the byte read is not the host's");
    else
        Check(call.out_byte == 0x5A, "byte out-parameter written without a byte read");
    if (call.result == GS_OK && reads_word) {
        const int word = data[1] * 256 + data[0];
        Check(call.out_sample == (word >= 0x8000 ? word - 0x10000 : word), "the sample is not the host's");
    } else {
        Check(call.out_sample == MARK, "sample out-parameter written without a sample read");
    }
}

void Show(const Call& call, const Fuzz_Host& host, halvik::Bus_Lock_Wait lock_answer)
{
    constexpr const char* LOCK_NAMES[] = {"acquired", "abandoned", "timed_out", "unavailable"};
    uint64_t first = 0, last = 0;
    bool clocked = false;
    for (const Event& event : host.events) {
        if (event.kind != Event::CLOCK)
            continue;
        first = clocked ? first : event.ms;
        last = event.ms;
        clocked = true;
    }
    const bool wrapped = clocked && first / CLOCK_WRAP != last / CLOCK_WRAP;
    (void)std::fprintf(stderr, "reached: %s lock=%s result=%d%s\n", Operation_Name(call.operation),
                       LOCK_NAMES[static_cast<int>(lock_answer)], static_cast<int>(call.result),
                       wrapped ? " clock_wrapped" : "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool show = std::getenv("HALVIK_FUZZ_SHOW") != nullptr;
    Script script(data, size);
    const uint8_t mode = script.Byte();
    const bool bound = (mode & 0x80) == 0;
    const bool lossy = (mode & 0x40) != 0;  // reads may be skipped, as when the binding is lost
    const uint64_t final_step_ms = uint64_t{1} << (mode & 0x07);
    constexpr halvik::Bus_Lock_Wait LOCK_ANSWERS[] = {halvik::Bus_Lock_Wait::ACQUIRED, halvik::Bus_Lock_Wait::ABANDONED,
                                                      halvik::Bus_Lock_Wait::TIMED_OUT,
                                                      halvik::Bus_Lock_Wait::UNAVAILABLE};
    const halvik::Bus_Lock_Wait lock_answer = LOCK_ANSWERS[(mode >> 3) & 0x03];
    Call call;
    call.operation = static_cast<Operation>(script.In_Range<int>(0, static_cast<int>(Operation::COUNT) - 1));
    call.reg = script.Byte();
    call.value = script.Byte();
    Fuzz_Host host(script, bound, lossy, final_step_ms);
    Fuzz_Lock lock(host, lock_answer);
    Run(call, host, lock);
    if (show)
        Show(call, host, lock_answer);
    Check_Lock(call, host, lock, lock_answer);
    Check_Call(call, host, bound, lock_answer);
    return 0;
}
