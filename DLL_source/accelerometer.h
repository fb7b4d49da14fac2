// The accelerometer operations behind the exports, against the port seam.
// Each is one frame: binding, then the access rule, then the system-wide bus
// lock, then one bus transaction (the lock is released right after it), then
// the out-parameter, written only with GS_OK. The sampling and event
// operations check their arguments before all that, and the FIFO drain runs
// several transactions under its one hold of the lock.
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

// X, Y and Z of one sample, in one block read of DATAX0..DATAZ1.
int32_t Accel_Read_Xyz(Port_Seam &host, Bus_Lock_Seam &lock, int16_t *x, int16_t *y, int16_t *z);
// FIFO_STATUS, then as many samples as the FIFO holds, at most capacity, each
// into three int16_t of xyz. *count is written 0 once the arguments pass,
// then after each sample stored, so samples already popped from the device
// survive a failure part-way; *fifo_status once its read succeeded.
int32_t Accel_Read_Fifo(Port_Seam &host, Bus_Lock_Seam &lock, int16_t *xyz, int32_t capacity, int32_t *count,
                        uint8_t *fifo_status);
// INT_SOURCE and ACT_TAP_STATUS, in one block read of registers 43 to 48.
// The device clears its latched events once INT_SOURCE has been sent, so a
// failure after that may have cleared them unseen.
int32_t Accel_Read_Events(Port_Seam &host, Bus_Lock_Seam &lock, uint8_t *int_source, uint8_t *act_tap_status);

// The device's two's-complement sample, high byte times 256 plus low byte.
int16_t To_Signed_Sample(uint16_t word);

}  // namespace halvik

#endif
