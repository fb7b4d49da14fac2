// The library's exports as the commands use them, behind an interface so the
// command logic does not depend on how the library is reached.
#pragma once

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

    // Each returns the library's result code (GS_OK and the others).
    virtual int32_t StartMeasuring() = 0;
    virtual int32_t Read(uint8_t reg, uint8_t& value) = 0;
    virtual int32_t Write(uint8_t reg, uint8_t value) = 0;
    virtual int32_t ReadAxis(Axis axis, int16_t& sample) = 0;
};
