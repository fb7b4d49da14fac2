// The accelerometer operations behind the exports, against the port seam.
// Each is one frame: binding, then the access rule, then the system-wide bus
// lock, then one bus transaction (the lock is released right after it), then
// the out-parameter, written only with GS_OK.
#ifndef HALVIK_ACCELEROMETER_H
#define HALVIK_ACCELEROMETER_H

#include <cstdint>

#include "bus_lock_seam.h"
#include "port_seam.h"

namespace halvik {

enum class Axis { X, Y, Z };

// Clears the host's status flags and puts the device into measurement.
int32_t Accel_Init(Port_Seam &host, Bus_Lock_Seam &lock);
int32_t Accel_Read(Port_Seam &host, Bus_Lock_Seam &lock, uint8_t reg, uint8_t *value);
int32_t Accel_Write(Port_Seam &host, Bus_Lock_Seam &lock, uint8_t reg, uint8_t value);
int32_t Accel_Read_Axis(Port_Seam &host, Bus_Lock_Seam &lock, Axis axis, int16_t *sample);

// The device's two's-complement sample, high byte times 256 plus low byte.
int16_t To_Signed_Sample(uint16_t word);

}  // namespace halvik

#endif
