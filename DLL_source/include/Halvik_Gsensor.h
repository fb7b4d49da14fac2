/*
 * Halvik_Gsensor.dll: access to the three-axis accelerometer (slave 0x1D) on the
 * chipset's SMBus. The interface hosts compile against; usable from C and C++.
 *
 * Every accelerometer operation binds to the port-I/O driver library by itself
 * when needed and returns one of the GS_ result codes. Out-parameters are written
 * only when the result is GS_OK, except G_Sensor_Read_Fifo's (see there). Calls
 * are not thread-safe: the caller serialises them. Each bus transaction may block
 * for up to about 8 s while the bus times out.
 *
 * The SMBus is shared with other software on the machine. Every accelerometer
 * operation holds the system-wide mutex "Global\Access_SMBUS.HTP.Method" for
 * its whole bus work and releases it before returning; it waits at most
 * 1000 ms for it (GS_BUSY_TIMEOUT, no port touched). The library opens the
 * mutex once per binding and closes it in Library_Release. A host that drives
 * other SMBus devices itself, in this process or another, must hold the same
 * mutex around each of its transactions.
 *
 * The functions are exported undecorated (Halvik_Gsensor.def) and reached
 * through the import library, with either toolchain. The version stays 1.0 with
 * the sampling operations G_Sensor_XYZ_Axes and G_Sensor_Read_Fifo and the event
 * operation G_Sensor_Read_Events: a host finds them by linking to them, or with
 * GetProcAddress when it must also run with a build of the library that lacks
 * them.
 */
#ifndef HALVIK_GSENSOR_H
#define HALVIK_GSENSOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the accelerometer operations. */
#define GS_OK            1  /* the transaction ran; the out-parameter, if any, holds the data */
#define GS_NO_DRIVER     0  /* the port-I/O driver library could not be bound; nothing was done */
#define GS_BAD_REGISTER (-1) /* the register is refused for this access; the bus was not touched */
#define GS_BUSY_TIMEOUT (-2) /* the host stayed busy for 1000 ms before the transaction */
#define GS_XFER_TIMEOUT (-3) /* the host did not finish the transaction in time */
#define GS_DEVICE_ERROR (-4) /* the host reported a device, bus or failed error for the transaction */
#define GS_BAD_ARGUMENT (-5) /* a null pointer or a capacity below 1; nothing was done (sampling and event operations only) */

/* Binding to the port-I/O driver library. */
int32_t Library_Initial(void);   /* 1 when bound, 0 when binding failed */
void    Library_Release(void);   /* frees the driver library; the next call binds anew */
int32_t Get_DLL_Version(int32_t *major, int32_t *minor); /* 1.0; returns the minor */

/* Accelerometer operations. */
int32_t InitAccelerometer(void); /* POWER_CTL := 0x08 (measure) */
int32_t G_Sensor_Read(uint8_t reg, uint8_t *value);
int32_t G_Sensor_Write(uint8_t reg, uint8_t value);
int32_t G_Sensor_X_Axis(int16_t *sample);
int32_t G_Sensor_Y_Axis(int16_t *sample);
int32_t G_Sensor_Z_Axis(int16_t *sample);

/* Sampling and event operations. Each checks its arguments first
 * (GS_BAD_ARGUMENT: no binding, no lock, no port), then binds, then takes the
 * bus lock. */

/* X, Y and Z of one measurement, in one I2C block read of DATAX0..DATAZ1
 * (registers 50 to 55): never a mix of two samples, as three axis calls can be. */
int32_t G_Sensor_XYZ_Axes(int16_t *x, int16_t *y, int16_t *z);

/* Drains the device's FIFO under one hold of the bus lock: reads FIFO_STATUS
 * (register 57), then min(entries, capacity) samples, entries being its bits
 * 5..0; sample i goes to xyz[3i], xyz[3i+1], xyz[3i+2], so xyz holds at least
 * 3 * capacity values. Entries beyond capacity stay in the device: call again.
 * The one operation whose out-parameters are written on failure too: *count is
 * set to 0 once the arguments pass, then to the number of samples stored as each
 * arrives, because every sample read pops it from the device for good; a failure
 * part-way keeps the samples before it. *fifo_status is the FIFO_STATUS byte,
 * written once its read succeeded. */
int32_t G_Sensor_Read_Fifo(int16_t *xyz, int32_t capacity, int32_t *count, uint8_t *fifo_status);

/* The device's events: INT_SOURCE (register 48: which interrupts stand) and
 * ACT_TAP_STATUS (register 43: the axes of the last activity and tap, and
 * whether the device is asleep), in one I2C block read of registers 43 to 48,
 * the status sent first. Reading INT_SOURCE clears the latched events (single
 * and double tap, activity, inactivity, free fall) for every reader of the
 * device, the machine's own fall-protection software included: it no longer
 * sees what this call took. A transfer that fails after INT_SOURCE was sent
 * may already have cleared the events: they are then lost to every reader. */
int32_t G_Sensor_Read_Events(uint8_t *int_source, uint8_t *act_tap_status);

#ifdef __cplusplus
}
#endif

#endif /* HALVIK_GSENSOR_H */
