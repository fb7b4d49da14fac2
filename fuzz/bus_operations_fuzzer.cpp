// Every accelerometer operation over a host, clock and system-wide bus lock
// scripted from the fuzz input: status values, data values, skipped reads,
// clock steps and the lock's answer. Once the
// input is used up the status repeats and the clock advances at least 1 ms per
// read (a power of two the input chose), so every wait ends. Each call is
// checked against the bus protocol as written here, with the port numbers and
// access rules spelled out independently.
// FuzzedDataProvider takes integers from the end of the input: a seed lists its
// decisions from the last byte backwards.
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

constexpr uint16_t BUSY = 0x01;
constexpr uint16_t ERRORS = 0x1C;  // device error, bus error, failed
constexpr uint16_t RESET_ALL = 0xFF;

constexpr uint64_t IDLE_LIMIT_MS = 1000;
constexpr uint64_t XFER_LIMIT_MS = 5000;
constexpr uint64_t DONE_LIMIT_MS = 1000;
constexpr uint32_t LOCK_LIMIT_MS = 1000;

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

struct Access {
    enum Kind { READ, SKIPPED_READ, WRITE } kind;
    uint16_t port;
    uint16_t value;
};

// The host and the clock behind the port seam, recording every access.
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
            accesses.push_back({Access::SKIPPED_READ, port, 0});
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
        accesses.push_back({Access::READ, port, delivered});
        value = delivered;
        return true;
    }

    void Write_Port(uint16_t port, uint16_t value) override { accesses.push_back({Access::WRITE, port, value}); }

    uint32_t Now_Ms() override
    {
        if (clock_reads_ > 0) {
            uint64_t step = final_step_ms_;
            if (!script_.Used_Up()) {
                // Small steps, and steps large enough to reach a limit in a few reads.
                const uint8_t b = script_.Byte();
                step = b < 0x40 ? 0 : b < 0x80 ? 1 : b < 0xC0 ? (b - 0x80u) * 32u : (b - 0xC0u) * 256u;
            }
            largest_step = std::max(largest_step, step);
            now_ += step;
        }
        if (clock_reads_ == 0)
            first_ms = now_;
        ++clock_reads_;
        last_ms = now_;
        return static_cast<uint32_t>(now_);  // wraps as the real clock does
    }

    std::vector<Access> accesses;
    uint64_t first_ms = 0;
    uint64_t last_ms = 0;
    uint64_t largest_step = 0;

private:
    Script& script_;
    bool bound_;
    bool lossy_;
    uint64_t final_step_ms_;
    uint64_t now_;  // unwrapped, so elapsed time is plain subtraction here
    uint64_t clock_reads_ = 0;
    uint16_t last_status_ = 0;
};

// The lock answers one way for the whole call, and notes how many port
// accesses the host had seen at each wait and each release.
class Fuzz_Lock final : public halvik::Bus_Lock_Seam {
public:
    Fuzz_Lock(const Fuzz_Host& host, halvik::Bus_Lock_Wait answer) : host_(host), answer_(answer) {}

    halvik::Bus_Lock_Wait Wait_Bus_Lock(uint32_t limit_ms) override
    {
        Check(!held, "waited for the lock while holding it");
        waits.push_back(host_.accesses.size());
        limits.push_back(limit_ms);
        held = answer_ == halvik::Bus_Lock_Wait::ACQUIRED || answer_ == halvik::Bus_Lock_Wait::ABANDONED;
        return answer_;
    }

    void Release_Bus_Lock() override
    {
        Check(held, "released a lock it did not hold");
        held = false;
        releases.push_back(host_.accesses.size());
    }

    std::vector<size_t> waits;
    std::vector<uint32_t> limits;
    std::vector<size_t> releases;
    bool held = false;

private:
    const Fuzz_Host& host_;
    halvik::Bus_Lock_Wait answer_;
};

enum class Operation { INIT, READ, WRITE, X_AXIS, Y_AXIS, Z_AXIS, COUNT };

bool Read_Refused(uint8_t reg)
{
    return reg >= 1 && reg <= 28;
}

bool Write_Refused(uint8_t reg)
{
    return reg <= 28 || reg == 43 || reg == 48 || (reg >= 50 && reg <= 55) || reg == 57;
}

struct Call {
    Operation operation;
    uint8_t reg;
    uint8_t value;
    int32_t result = 0;
    // The caller's storage, with a marker that must survive every failure.
    uint8_t out_byte = 0x5A;
    int16_t out_sample = 0x5A5A;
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
    case Operation::COUNT:
        break;
    }
}

// The transaction each operation must load: address byte, command, data byte
// (none for reads) and control value.
struct Expected_Transaction {
    uint16_t address;
    uint16_t command;
    std::optional<uint16_t> data0;
    uint16_t control;
};

Expected_Transaction Transaction_Of(const Call& call)
{
    switch (call.operation) {
    case Operation::INIT:
        return {0x3A, 0x2D, 0x08, 0x48};
    case Operation::READ:
        return {0x3B, call.reg, std::nullopt, 0x48};
    case Operation::WRITE:
        return {0x3A, call.reg, call.value, 0x48};
    case Operation::X_AXIS:
        return {0x3B, 0x32, std::nullopt, 0x4C};
    case Operation::Y_AXIS:
        return {0x3B, 0x34, std::nullopt, 0x4C};
    default:
        return {0x3B, 0x36, std::nullopt, 0x4C};
    }
}

bool Is_Axis(Operation operation)
{
    return operation == Operation::X_AXIS || operation == Operation::Y_AXIS || operation == Operation::Z_AXIS;
}

// Binding, then the access rule, then one wait for the lock before any port
// access; a held lock is given back once, after the last one.
void Check_Lock(const Call& call, const Fuzz_Host& host, const Fuzz_Lock& lock, halvik::Bus_Lock_Wait answer)
{
    const bool refused = call.result == GS_NO_DRIVER || call.result == GS_BAD_REGISTER;
    if (refused) {
        Check(lock.waits.empty(), "a refused or unbound call waited for the lock");
        return;
    }
    Check(lock.waits.size() == 1 && lock.waits[0] == 0, "not one wait for the lock before the first port access");
    Check(lock.limits[0] == LOCK_LIMIT_MS, "the lock's wait is not bounded at 1000 ms");
    Check(!lock.held, "the lock is still held after the call");
    switch (answer) {
    case halvik::Bus_Lock_Wait::TIMED_OUT:
        Check(call.result == GS_BUSY_TIMEOUT, "a lock time-out is not GS_BUSY_TIMEOUT");
        Check(host.accesses.empty(), "a port touched without the lock");
        Check(lock.releases.empty(), "released a lock that timed out");
        break;
    case halvik::Bus_Lock_Wait::UNAVAILABLE:
        Check(lock.releases.empty(), "released a lock that does not exist");
        break;
    default:
        Check(lock.releases.size() == 1 && lock.releases[0] == host.accesses.size(),
              "the lock not released once, after the last port access");
    }
}

void Check_Call(const Call& call, const Fuzz_Host& host, bool bound, bool lock_timed_out)
{
    const int32_t result = call.result;
    Check(result == GS_OK || result == GS_NO_DRIVER || result == GS_BAD_REGISTER || result == GS_BUSY_TIMEOUT ||
              result == GS_XFER_TIMEOUT || result == GS_DEVICE_ERROR,
          "an undocumented result code");

    // Binding first, then the access rule; either refusal touches no port.
    const bool refused = (call.operation == Operation::READ && Read_Refused(call.reg)) ||
                         (call.operation == Operation::WRITE && Write_Refused(call.reg));
    Check((result == GS_NO_DRIVER) == !bound, "GS_NO_DRIVER exactly when unbound");
    Check(!bound || (result == GS_BAD_REGISTER) == refused, "GS_BAD_REGISTER exactly for a refused register");
    if (result == GS_NO_DRIVER || result == GS_BAD_REGISTER)
        Check(host.accesses.empty(), "a refused call touched a port");

    // The out-parameter, written only with GS_OK.
    if (result != GS_OK) {
        Check(call.out_byte == 0x5A && call.out_sample == 0x5A5A, "out-parameter written on failure");
    }

    // Time: each of the three waits may overrun its limit by one clock step,
    // and the next wait's first reading is one step later.
    const uint64_t elapsed = host.last_ms - host.first_ms;
    Check(elapsed <= IDLE_LIMIT_MS + XFER_LIMIT_MS + DONE_LIMIT_MS + 6 * host.largest_step,
          "the call ran past its modelled limits");
    if (result == GS_BUSY_TIMEOUT && !lock_timed_out)
        Check(elapsed >= IDLE_LIMIT_MS, "busy time-out before the idle limit");
    if (result == GS_XFER_TIMEOUT)
        Check(elapsed > DONE_LIMIT_MS, "transfer time-out before any limit");

    // Walk the accesses in order.
    const Expected_Transaction expected = Transaction_Of(call);
    std::optional<uint16_t> last_status;  // the last status value the host delivered
    bool started = false;
    std::optional<uint16_t> status_since_start;
    int address_writes = 0, command_writes = 0, data0_writes = 0;
    int data0_reads = 0, data1_reads = 0;
    std::optional<uint16_t> low, high;
    for (size_t i = 0; i < host.accesses.size(); ++i) {
        const Access& access = host.accesses[i];
        if (access.kind != Access::WRITE) {
            Check(access.port == STATUS || access.port == DATA0 || access.port == DATA1, "read of a port never read");
            if (access.port == STATUS) {
                if (access.kind == Access::READ) {
                    last_status = access.value;
                    if (started)
                        status_since_start = access.value;
                }
                continue;
            }
            // A data port: only after the start, once the host showed neither
            // busy nor an error (all reads of the transfer wait skipped reads as idle).
            Check(started, "data port read before the start");
            Check(!status_since_start || (*status_since_start & (BUSY | ERRORS)) == 0,
                  "data port read after an error or time-out");
            const std::optional<uint16_t> delivered =
                access.kind == Access::READ ? std::optional<uint16_t>(access.value) : std::nullopt;
            if (access.port == DATA0) {
                ++data0_reads;
                low = delivered.value_or(0);
            } else {
                Check(data0_reads == 1, "high byte read before the low byte");
                ++data1_reads;
                high = delivered.value_or(0);
            }
            continue;
        }
        switch (access.port) {
        case STATUS: {
            const bool reset = call.operation == Operation::INIT && i == 0 && access.value == RESET_ALL;
            const bool found = access.value != 0 && (access.value & BUSY) == 0 && last_status &&
                               (access.value & ~*last_status) == 0;
            Check(reset || found, "status written with flags it did not find");
            break;
        }
        case ADDRESS:
            Check(!started && access.value == expected.address, "wrong or late address byte");
            ++address_writes;
            break;
        case COMMAND:
            Check(!started && access.value == expected.command, "wrong or late command");
            ++command_writes;
            break;
        case DATA0:
            Check(!started && expected.data0 && access.value == *expected.data0, "wrong or late data byte");
            ++data0_writes;
            break;
        case CONTROL:
            Check(!started && access.value == expected.control, "wrong or second start");
            Check(!last_status || (*last_status & BUSY) == 0, "started while the host showed busy");
            Check(address_writes == 1 && command_writes == 1 && data0_writes == (expected.data0 ? 1 : 0),
                  "started before the transaction was loaded");
            started = true;
            break;
        default:
            Fail("write to a port never written");
        }
    }

    if (result == GS_BUSY_TIMEOUT)
        Check(!started && address_writes == 0 && command_writes == 0 && data0_writes == 0,
              "the bus was loaded after the idle wait timed out");
    if (result == GS_DEVICE_ERROR)
        Check(started && status_since_start && (*status_since_start & ERRORS) != 0,
              "device error without an error flag from the host");
    if (result != GS_OK)
        return;

    Check(started, "GS_OK without a transaction");
    const bool reads_byte = call.operation == Operation::READ;
    const bool reads_word = Is_Axis(call.operation);
    Check(data0_reads == (reads_byte || reads_word ? 1 : 0) && data1_reads == (reads_word ? 1 : 0),
          "data ports read other than once each");
    if (reads_byte)
        Check(call.out_byte == *low, "the byte read is not the host's");
    if (reads_word) {
        const int word = *high * 256 + *low;
        Check(call.out_sample == (word >= 0x8000 ? word - 0x10000 : word), "the sample is not the host's");
    }
    if (!reads_byte)
        Check(call.out_byte == 0x5A, "byte out-parameter written by another operation");
    if (!reads_word)
        Check(call.out_sample == 0x5A5A, "sample out-parameter written by another operation");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Script script(data, size);
    const uint8_t mode = script.Byte();
    const bool bound = (mode & 0x80) == 0;
    const bool lossy = (mode & 0x40) != 0;  // reads may be skipped, as when the binding is lost
    const uint64_t final_step_ms = uint64_t{1} << (mode & 0x07);
    constexpr halvik::Bus_Lock_Wait LOCK_ANSWERS[] = {halvik::Bus_Lock_Wait::ACQUIRED, halvik::Bus_Lock_Wait::ABANDONED,
                                                      halvik::Bus_Lock_Wait::TIMED_OUT,
                                                      halvik::Bus_Lock_Wait::UNAVAILABLE};
    const halvik::Bus_Lock_Wait lock_answer = LOCK_ANSWERS[(mode >> 3) & 0x03];
    Call call{static_cast<Operation>(script.In_Range<int>(0, static_cast<int>(Operation::COUNT) - 1)),
              script.Byte(), script.Byte()};
    Fuzz_Host host(script, bound, lossy, final_step_ms);
    Fuzz_Lock lock(host, lock_answer);
    Run(call, host, lock);
    Check_Lock(call, host, lock, lock_answer);
    Check_Call(call, host, bound, lock_answer == halvik::Bus_Lock_Wait::TIMED_OUT);
    return 0;
}
