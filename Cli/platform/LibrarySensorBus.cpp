/*
 * Forwards bus operations to the sensor library's exported functions, turning reference parameters
 * into the pointers those functions take. Result codes are returned untouched, so giving them a
 * meaning is left to the caller.
 */
#include "LibrarySensorBus.h"

#include "Halvik_Gsensor.h"

LibraryVersion LibrarySensorBus::Version()
{
    LibraryVersion version;
    Get_DLL_Version(&version.major, &version.minor);
    return version;
}

bool LibrarySensorBus::Bind()
{
    // Exactly 1 counts as bound; other results become false.
    return Library_Initial() == 1;
}

void LibrarySensorBus::Release()
{
    Library_Release();
}

int32_t LibrarySensorBus::StartMeasuring()
{
    return InitAccelerometer();
}

int32_t LibrarySensorBus::Read(uint8_t reg, uint8_t& value)
{
    return G_Sensor_Read(reg, &value);
}

int32_t LibrarySensorBus::Write(uint8_t reg, uint8_t value)
{
    return G_Sensor_Write(reg, value);
}

int32_t LibrarySensorBus::ReadAxis(Axis axis, int16_t& sample)
{
    switch (axis) {
    case Axis::X:
        return G_Sensor_X_Axis(&sample);
    case Axis::Y:
        return G_Sensor_Y_Axis(&sample);
    case Axis::Z:
        return G_Sensor_Z_Axis(&sample);
    }
    // Reached only when axis holds none of the three enumerators; sample is then left unwritten.
    return GS_BAD_REGISTER;
}

int32_t LibrarySensorBus::ReadXyz(int16_t& x, int16_t& y, int16_t& z)
{
    return G_Sensor_XYZ_Axes(&x, &y, &z);
}

int32_t LibrarySensorBus::ReadFifo(int16_t* xyz, int32_t capacity, int32_t& count, uint8_t& fifoStatus)
{
    return G_Sensor_Read_Fifo(xyz, capacity, &count, &fifoStatus);
}
