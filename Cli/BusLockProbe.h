// The SMBus mutex as the library will meet it: every library operation holds it around
// its bus work, and runs without it when the name cannot be had as a mutex.
#pragma once

#include <string>

enum class BusLockState {
    Available,   // created or opened, as the library does
    OtherObject, // another kind of object has the name
    Refused,     // the mutex exists but this account may not open it
};

struct BusLockStatus
{
    std::string mutexName;
    BusLockState state = BusLockState::Available;
};

class BusLockProbe
{
public:
    virtual ~BusLockProbe() = default;
    // Leaves no handle open and takes no ownership.
    virtual BusLockStatus Probe() = 0;
};
