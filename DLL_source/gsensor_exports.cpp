// Every export of the library: binding and releasing the driver library, the
// version, and the accelerometer operations, each run on the driver seam holding
// the system-wide SMBus mutex around its bus work.
#include <windows.h>

#include "Halvik_Gsensor.h"
#include "accelerometer.h"
#include "driver_port_seam.h"
#include "gsensor_constants.h"
#include "mutex_bus_lock.h"
#include "port_binding.h"

using namespace halvik;

int32_t Library_Initial(void)
{
    return Ensure_Bound() ? 1 : 0;
}

void Library_Release(void)
{
    Release_Port_Driver();
    Close_Bus_Lock();
}

int32_t Get_DLL_Version(int32_t *major, int32_t *minor)
{
    *major = LIBRARY_VERSION_MAJOR;
    *minor = LIBRARY_VERSION_MINOR;
    return LIBRARY_VERSION_MINOR;
}

int32_t InitAccelerometer(void)
{
    return Accel_Init(Driver_Port_Seam(), Mutex_Bus_Lock());
}

int32_t G_Sensor_Read(uint8_t reg, uint8_t *value)
{
    return Accel_Read(Driver_Port_Seam(), Mutex_Bus_Lock(), reg, value);
}

int32_t G_Sensor_Write(uint8_t reg, uint8_t value)
{
    return Accel_Write(Driver_Port_Seam(), Mutex_Bus_Lock(), reg, value);
}

int32_t G_Sensor_X_Axis(int16_t *sample)
{
    return Accel_Read_Axis(Driver_Port_Seam(), Mutex_Bus_Lock(), Axis::X, sample);
}

int32_t G_Sensor_Y_Axis(int16_t *sample)
{
    return Accel_Read_Axis(Driver_Port_Seam(), Mutex_Bus_Lock(), Axis::Y, sample);
}

int32_t G_Sensor_Z_Axis(int16_t *sample)
{
    return Accel_Read_Axis(Driver_Port_Seam(), Mutex_Bus_Lock(), Axis::Z, sample);
}

int32_t G_Sensor_XYZ_Axes(int16_t *x, int16_t *y, int16_t *z)
{
    return Accel_Read_Xyz(Driver_Port_Seam(), Mutex_Bus_Lock(), x, y, z);
}

int32_t G_Sensor_Read_Fifo(int16_t *xyz, int32_t capacity, int32_t *count, uint8_t *fifo_status)
{
    return Accel_Read_Fifo(Driver_Port_Seam(), Mutex_Bus_Lock(), xyz, capacity, count, fifo_status);
}

int32_t G_Sensor_Read_Events(uint8_t *int_source, uint8_t *act_tap_status)
{
    return Accel_Read_Events(Driver_Port_Seam(), Mutex_Bus_Lock(), int_source, act_tap_status);
}

// Loading and unloading change nothing: the driver library stays bound until
// Library_Release, even when the host never calls it.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
