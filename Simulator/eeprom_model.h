// A 256-byte EEPROM at slave 0x50, the kind of second device a laptop's SMBus
// carries (a memory module's SPD). Its power-on content is a fixed pattern, so
// a write that went astray shows. Plain data: a shared bus keeps it as it is.
#pragma once

#include <array>
#include <cstdint>

namespace halvik::sim {

class EepromModel {
public:
    static uint8_t power_on_byte(uint8_t offset);

    void power_on();
    uint8_t read(uint8_t offset) const { return bytes_[offset]; }
    // Takes effect at once: the model has no write cycle.
    void write(uint8_t offset, uint8_t value) { bytes_[offset] = value; }

private:
    std::array<uint8_t, 256> bytes_{};
};

}  // namespace halvik::sim
