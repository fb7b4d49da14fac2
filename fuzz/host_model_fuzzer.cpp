// The stand-in's host controller and accelerometer under arbitrary port
// sequences on a fake clock. Invariants checked from outside the model:
// - busy shows only while a transaction may still run (a start within the
//   longest bus time, one that never finishes, or a block read, which waits
//   for the driver between bytes), or under stuck_busy;
// - a start the host refuses (busy, or a device error standing) starts nothing
//   and changes no flag, no port, no device register and no EEPROM byte;
// - the status holds no bit but the four flags, BYTE_DONE and busy; a kill ends
//   busy at once unless the host is stuck; DEVID never changes;
// - while the device measures, each axis sample lies within what its data
//   format holds: 10 bits, or 10 + range bits in full resolution, and, when
//   left-justified, nothing in the bits below.
// FuzzedDataProvider takes integers from the end of the input: a seed lists its
// decisions from the last byte backwards.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.h"
#include "accelerometer_model.h"
#include "eeprom_model.h"
#include "host_controller_model.h"
#include "sim_settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

using halvik::sim::AccelerometerModel;
using halvik::sim::Clock;
using halvik::sim::EepromModel;
using halvik::sim::HostControllerModel;
using halvik::sim::SimSettings;

constexpr uint8_t REG_BW_RATE = 0x2C;
constexpr uint8_t REG_POWER_CTL = 0x2D;
constexpr uint8_t REG_DATA_FORMAT = 0x31;
constexpr uint8_t REG_DATAX0 = 0x32;
constexpr uint8_t MEASURE = 0x08;
constexpr uint8_t STATUS = 0;
constexpr uint8_t CONTROL = 2;
constexpr uint8_t BUSY = 0x01;
constexpr uint8_t DEVICE_ERROR = 0x04;
constexpr uint8_t START = 0x40;
constexpr uint8_t KILL = 0x02;
constexpr uint8_t PROTOCOL_MASK = 0x1C;
constexpr uint8_t I2C_BLOCK_READ = 0x18;
constexpr int64_t NS_PER_US = 1000;
constexpr int64_t LONGEST_TRANSACTION_BITS = 48;  // a word-data read

class Fake_Clock final : public Clock {
public:
    int64_t now_ns() const override { return now; }
    int64_t now = 1000000000;
};

// Everything a driver and the device's registers show, read without side
// effects at one instant.
struct Snapshot {
    std::array<uint8_t, 7> ports{};
    std::array<uint8_t, 64> registers{};
    std::array<uint8_t, 256> eeprom{};

    bool operator==(const Snapshot& other) const
    {
        return ports == other.ports && registers == other.registers && eeprom == other.eeprom;
    }
};

Snapshot Take(HostControllerModel& host, AccelerometerModel& device, const EepromModel& eeprom, int64_t now)
{
    Snapshot snapshot;
    for (uint8_t offset = 0; offset < 7; ++offset)
        snapshot.ports[offset] = host.read(offset);
    for (int reg = 0; reg < 64; ++reg)
        snapshot.registers[static_cast<size_t>(reg)] = device.read(reg, now);
    for (int offset = 0; offset < 256; ++offset)
        snapshot.eeprom[static_cast<size_t>(offset)] = eeprom.read(static_cast<uint8_t>(offset));
    return snapshot;
}

void Check_Samples(AccelerometerModel& device, int64_t now)
{
    if ((device.read(REG_POWER_CTL, now) & MEASURE) == 0)
        return;
    const uint8_t format = device.read(REG_DATA_FORMAT, now);
    const int bits = (format & 0x08) != 0 ? 10 + (format & 0x03) : 10;
    const int limit = 1 << (bits - 1);
    // Left-justified (bit 2): the sample's top bit sits in bit 15, the bits below it are zero.
    const int unused_bits = (format & 0x04) != 0 ? 16 - bits : 0;
    for (int axis = 0; axis < 3; ++axis) {
        const int low = device.read(REG_DATAX0 + 2 * axis, now);
        const int high = device.read(REG_DATAX0 + 2 * axis + 1, now);
        const int word = high * 256 + low;
        Check(word % (1 << unused_bits) == 0, "a left-justified sample with bits below its resolution");
        const int sample = (word >= 0x8000 ? word - 0x10000 : word) / (1 << unused_bits);
        Check(sample >= -limit && sample < limit, "a sample outside its data format");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    SimSettings settings;
    const uint8_t faults = input.ConsumeIntegral<uint8_t>();
    settings.stuck_busy = (faults & 0x01) != 0;
    settings.never_finish = (faults & 0x02) != 0;
    settings.no_done = (faults & 0x04) != 0;
    settings.no_device = (faults & 0x08) != 0;
    settings.bus_error = (faults & 0x10) != 0;
    if (faults & 0x20)
        settings.bus_us = input.ConsumeIntegralInRange<uint32_t>(0, 20000);
    else
        settings.bus_khz = input.ConsumeIntegralInRange<uint32_t>(1, 100000);
    if (faults & 0x40)
        settings.nacked_commands.set(input.ConsumeIntegral<uint8_t>());

    // The longest any transaction may keep the host busy under these settings.
    const int64_t longest_ns = settings.bus_us ? static_cast<int64_t>(*settings.bus_us) * NS_PER_US
                                               : LONGEST_TRANSACTION_BITS * 1000000 / settings.bus_khz + 1;

    Fake_Clock clock;
    AccelerometerModel device(settings);
    device.power_on(clock.now);
    EepromModel eeprom;
    eeprom.power_on();
    HostControllerModel host(clock, settings, device, eeprom);
    host.power_on();
    if (faults & 0x80) {
        // Measuring already, at a rate and format of the input's choosing.
        device.write(REG_BW_RATE, input.ConsumeIntegral<uint8_t>(), clock.now);
        device.write(REG_DATA_FORMAT, input.ConsumeIntegral<uint8_t>(), clock.now);
        device.write(REG_POWER_CTL, MEASURE, clock.now);
    }

    std::optional<int64_t> last_start;  // the last control write carrying the start bit
    bool last_start_block = false;
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: {  // a port write; control writes are checked
            const uint8_t offset = input.ConsumeIntegralInRange<uint8_t>(0, 7);
            const uint8_t value = input.ConsumeIntegral<uint8_t>();
            if (offset != CONTROL) {
                host.write(offset, value);
                break;
            }
            const Snapshot before = Take(host, device, eeprom, clock.now);
            const bool refused_start = (value & START) != 0 && (value & KILL) == 0 &&
                                       (before.ports[STATUS] & (BUSY | DEVICE_ERROR)) != 0;
            host.write(offset, value);
            Snapshot after = Take(host, device, eeprom, clock.now);
            if (refused_start) {
                // The control port itself keeps what was written, without the start bit.
                after.ports[CONTROL] = before.ports[CONTROL];
                Check(after == before, "a refused start changed the host or the device");
            }
            if ((value & KILL) != 0 && !settings.stuck_busy)
                Check((after.ports[STATUS] & BUSY) == 0, "busy after a kill");
            if ((value & START) != 0 && (value & KILL) == 0 && !refused_start) {
                last_start = clock.now;
                last_start_block = (value & PROTOCOL_MASK) == I2C_BLOCK_READ;
            }
            break;
        }
        case 1: {  // a port read
            const uint8_t offset = input.ConsumeIntegralInRange<uint8_t>(0, 7);
            const uint8_t value = host.read(offset);
            if (offset != STATUS)
                break;
            Check((value & 0x60) == 0, "a status bit the host does not have");
            if (settings.stuck_busy)
                Check((value & BUSY) != 0, "stuck busy shows idle");
            else if (value & BUSY)
                Check(last_start && (settings.never_finish || last_start_block || clock.now - *last_start < longest_ns),
                      "busy with no transaction that could still run");
            break;
        }
        case 2:  // time passes
            clock.now += input.ConsumeIntegralInRange<int64_t>(0, 2 * longest_ns + 1);
            break;
        case 3:
            host.raise_flags(input.ConsumeIntegral<uint8_t>());
            break;
        default:
            host.catch_up();
            break;
        }
        Check(device.read(0x00, clock.now) == 0xE5, "DEVID changed");
        Check_Samples(device, clock.now);
    }
    return 0;
}
