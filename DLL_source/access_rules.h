// Which accelerometer registers the library lets a caller read or write.
#ifndef HALVIK_ACCESS_RULES_H
#define HALVIK_ACCESS_RULES_H

#include <cstdint>

namespace halvik {

// Refuses only the reserved registers 1 to 28.
bool Register_Readable(uint8_t reg);
// Refuses DEVID, the reserved registers and the device's read-only registers
// (ACT_TAP_STATUS, INT_SOURCE, DATAX0..DATAZ1, FIFO_STATUS). Numbers past the
// device's map pass both rules and go to the bus unchanged.
bool Register_Writable(uint8_t reg);

}  // namespace halvik

#endif
