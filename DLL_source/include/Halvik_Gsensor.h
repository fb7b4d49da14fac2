/*
 * Halvik_Gsensor.dll: access to the three-axis accelerometer (slave 0x1D) on the
 * chipset's SMBus. The interface hosts compile against; usable from C and C++.
 *
 * Every accelerometer operation binds to the port-I/O driver library by itself
 * when needed and returns one of the GS_ result codes. Out-parameters are written
 * only when the result is GS_OK. Calls are not thread-safe: the caller serialises
 * them. Each call may block for up to about 8 s while the bus times out.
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
 * through the import library, with either toolchain.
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

#ifdef __cplusplus
}
#endif

#endif /* HALVIK_GSENSOR_H */
