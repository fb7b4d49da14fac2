// The neighbour's own SMBus transactions with the EEPROM at slave 0x50, written
// from the host controller's registers like any other SMBus tool's.
#pragma once

#include <cstdint>

namespace halvik::neighbour {

using Out32Fn = void (*)(int16_t port, int16_t value);
using Inp32Fn = int16_t (*)(int16_t port);

enum class Outcome { Ok, Busy, Timeout, DeviceError };

class EepromBus {
public:
    EepromBus(Out32Fn out32, Inp32Fn inp32) : out32_(out32), inp32_(inp32) {}

    Outcome WriteByte(uint8_t offset, uint8_t value);
    Outcome ReadByte(uint8_t offset, uint8_t &value);

private:
    Outcome Transfer(uint8_t address, uint8_t offset, const uint8_t *data, uint8_t *read);
    bool WaitIdle(uint8_t &status);
    void Out(uint16_t port, uint8_t value);
    uint8_t In(uint16_t port);

    Out32Fn out32_;
    Inp32Fn inp32_;
};

}  // namespace halvik::neighbour
