/*
 * Runs single byte-data transactions by polling the host controller's ports through the two
 * function pointers given to the constructor. Reads and writes share one path: wait for idle,
 * clear old status flags, load the registers, start, wait again, then judge the status. It takes
 * no lock itself, so a caller that shares the bus must hold the mutex around the whole call.
 */
#include "eeprom_bus.h"

#include "smbus_host.h"

#include <windows.h>

namespace halvik::neighbour {

namespace {

using tools::kHostAddressPort;
using tools::kHostCommandPort;
using tools::kHostControlPort;
using tools::kHostData0Port;
using tools::kHostStatusPort;

constexpr uint8_t kBusy = 0x01;
constexpr uint8_t kDone = 0x02;
constexpr uint8_t kErrors = 0x1C;  // device, bus, failed
constexpr uint8_t kStartByteData = 0x48;

// The 7-bit slave address sits above the direction bit: 0x50 << 1 is 0xA0 to write, and 0xA1 to
// read.
constexpr uint8_t kEepromWrite = 0x50 << 1;
constexpr uint8_t kEepromRead = (0x50 << 1) | 1;

constexpr ULONGLONG kIdleLimitMs = 1000;

}  // namespace

Outcome EepromBus::WriteByte(uint8_t offset, uint8_t value) {
    return Transfer(kEepromWrite, offset, &value, nullptr);
}

Outcome EepromBus::ReadByte(uint8_t offset, uint8_t &value) {
    return Transfer(kEepromRead, offset, nullptr, &value);
}

Outcome EepromBus::Transfer(uint8_t address, uint8_t offset, const uint8_t *data, uint8_t *read) {
    uint8_t status = 0;
    if (!WaitIdle(status)) {
        // Busy means no register was touched. Timeout, further down, comes after the start, so a
        // write may still have landed.
        return Outcome::Busy;
    }
    if (status & (kDone | kErrors)) {
        Out(kHostStatusPort, status & (kDone | kErrors));
    }
    Out(kHostAddressPort, address);
    Out(kHostCommandPort, offset);
    if (data != nullptr) {
        Out(kHostData0Port, *data);
    }
    // Writing the control register starts the transaction, so address, offset and data must be in
    // place before it.
    Out(kHostControlPort, kStartByteData);
    if (!WaitIdle(status)) {
        return Outcome::Timeout;
    }
    if (status & kErrors) {
        Out(kHostStatusPort, status & kErrors);
        return Outcome::DeviceError;
    }
    if (read != nullptr) {
        *read = In(kHostData0Port);
    }
    if (status & kDone) {
        Out(kHostStatusPort, kDone);
    }
    return Outcome::Ok;
}

bool EepromBus::WaitIdle(uint8_t &status) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        status = In(kHostStatusPort);
        if ((status & kBusy) == 0) {
            return true;
        }
        if (GetTickCount64() - start >= kIdleLimitMs) {
            return false;
        }
    }
}

void EepromBus::Out(uint16_t port, uint8_t value) {
    // The casts keep the bits: port 0xE000 passes as -8192.
    out32_(static_cast<int16_t>(port), static_cast<int16_t>(value));
}

uint8_t EepromBus::In(uint16_t port) {
    return static_cast<uint8_t>(inp32_(static_cast<int16_t>(port)));
}

}  // namespace halvik::neighbour
