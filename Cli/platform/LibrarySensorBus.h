// The SensorBus over Halvik_Gsensor.dll's exports, reached through its import library.
#pragma once

#include "SensorBus.h"

// Adapts the SensorBus interface to the library's functions. It holds no state of its own, so Bind
// and Release act on the library itself rather than on this object.
class LibrarySensorBus : public SensorBus
{
public:
    LibraryVersion Version() override;
    bool Bind() override;
    void Release() override;
    int32_t StartMeasuring() override;
    int32_t Read(uint8_t reg, uint8_t& value) override;
    int32_t Write(uint8_t reg, uint8_t value) override;
    int32_t ReadAxis(Axis axis, int16_t& sample) override;
    int32_t ReadXyz(int16_t& x, int16_t& y, int16_t& z) override;
    int32_t ReadFifo(int16_t* xyz, int32_t capacity, int32_t& count, uint8_t& fifoStatus) override;
};
