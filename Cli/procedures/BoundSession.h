// The library bound for one command and released at its end, whatever way it ends.
#pragma once

#include "Console.h"
#include "SensorBus.h"

class BoundSession
{
public:
    BoundSession(SensorBus& bus) : bus_(bus), bound_(bus.Bind()) {}
    BoundSession(const BoundSession&) = delete;
    BoundSession& operator=(const BoundSession&) = delete;
    ~BoundSession() { bus_.Release(); }

    // False, after saying why on stderr, when the driver library could not be bound.
    bool Ready(const Console& console) const;

private:
    SensorBus& bus_;
    bool bound_;
};
