// The SensorBus over Halvik_Gsensor.dll's exports, reached through its import library.
#pragma once

#include "SensorBus.h"

class LibrarySensorBus : public SensorBus
{
public:
    LibraryVersion Version() override;
    bool Bind() override;
    void Release() override;
    BusResult StartMeasuring() override;
    BusResult Read(uint8_t reg, uint8_t& value) override;
    BusResult Write(uint8_t reg, uint8_t value) override;
    BusResult ReadAxis(Axis axis, int16_t& sample) override;
    BusResult ReadXyz(int16_t& x, int16_t& y, int16_t& z) override;
    BusResult ReadFifo(int16_t* xyz, int32_t capacity, int32_t& count, uint8_t& fifoStatus) override;
    BusResult ReadEvents(uint8_t& intSource, uint8_t& actTapStatus) override;
};
