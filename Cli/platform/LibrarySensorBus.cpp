#include "LibrarySensorBus.h"

#include "ResultText.h"

#include "Halvik_Gsensor.h"

LibraryVersion LibrarySensorBus::Version()
{
    LibraryVersion version;
    Get_DLL_Version(&version.major, &version.minor);
    return version;
}

bool LibrarySensorBus::Bind()
{
    return Library_Initial() == 1;
}

void LibrarySensorBus::Release()
{
    Library_Release();
}

BusResult LibrarySensorBus::StartMeasuring()
{
    return LibraryResult(InitAccelerometer());
}

BusResult LibrarySensorBus::Read(uint8_t reg, uint8_t& value)
{
    return LibraryResult(G_Sensor_Read(reg, &value));
}

BusResult LibrarySensorBus::Write(uint8_t reg, uint8_t value)
{
    return LibraryResult(G_Sensor_Write(reg, value));
}

BusResult LibrarySensorBus::ReadAxis(Axis axis, int16_t& sample)
{
    switch (axis) {
    case Axis::X:
        return LibraryResult(G_Sensor_X_Axis(&sample));
    case Axis::Y:
        return LibraryResult(G_Sensor_Y_Axis(&sample));
    case Axis::Z:
        return LibraryResult(G_Sensor_Z_Axis(&sample));
    }
    return LibraryResult(GS_BAD_REGISTER);
}

BusResult LibrarySensorBus::ReadXyz(int16_t& x, int16_t& y, int16_t& z)
{
    return LibraryResult(G_Sensor_XYZ_Axes(&x, &y, &z));
}

BusResult LibrarySensorBus::ReadFifo(int16_t* xyz, int32_t capacity, int32_t& count, uint8_t& fifoStatus)
{
    return LibraryResult(G_Sensor_Read_Fifo(xyz, capacity, &count, &fifoStatus));
}

BusResult LibrarySensorBus::ReadEvents(uint8_t& intSource, uint8_t& actTapStatus)
{
    return LibraryResult(G_Sensor_Read_Events(&intSource, &actTapStatus));
}
