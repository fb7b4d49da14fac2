// The library's exports as the commands use them, behind an interface so the
// command logic does not depend on how the library is reached.
#pragma once

#include "BusResult.h"

#include <cstdint>

enum class Axis { X, Y, Z };

struct LibraryVersion
{
    int32_t major = 0;
    int32_t minor = 0;
};

class SensorBus
{
public:
    virtual ~SensorBus() = default;

    virtual LibraryVersion Version() = 0;
    // True when the port-I/O driver library is bound.
    virtual bool Bind() = 0;
    virtual void Release() = 0;

    virtual BusResult StartMeasuring() = 0;
    virtual BusResult Read(uint8_t reg, uint8_t& value) = 0;
    virtual BusResult Write(uint8_t reg, uint8_t value) = 0;
    virtual BusResult ReadAxis(Axis axis, int16_t& sample) = 0;
    // X, Y and Z of one measurement, in one transaction.
    virtual BusResult ReadXyz(int16_t& x, int16_t& y, int16_t& z) = 0;
    // Up to `capacity` FIFO entries into xyz[3i..3i+2]. `count` (complete samples stored) and
    // `fifoStatus` are set even on a failure part-way: every entry read is gone from the device.
    virtual BusResult ReadFifo(int16_t* xyz, int32_t capacity, int32_t& count, uint8_t& fifoStatus) = 0;
    // INT_SOURCE and ACT_TAP_STATUS in one transaction. The read clears the device's latched events
    // for every reader, also when it fails after INT_SOURCE was sent.
    virtual BusResult ReadEvents(uint8_t& intSource, uint8_t& actTapStatus) = 0;
};
