#include "eeprom_model.h"

#include <cstddef>

namespace halvik::sim {

uint8_t EepromModel::power_on_byte(uint8_t offset) {
    // All 256 values, each at an offset other than its own.
    return static_cast<uint8_t>((offset * 7 + 0x5A) ^ 0x3C);
}

void EepromModel::power_on() {
    for (std::size_t offset = 0; offset < bytes_.size(); ++offset) {
        bytes_[offset] = power_on_byte(static_cast<uint8_t>(offset));
    }
}

}  // namespace halvik::sim
