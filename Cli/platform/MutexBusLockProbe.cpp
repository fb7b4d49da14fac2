#include "MutexBusLockProbe.h"

#include <windows.h>

namespace {

// The name Halvik_Gsensor.h gives hosts that share the bus.
constexpr char SMBUS_MUTEX_NAME[] = "Global\\Access_SMBUS.HTP.Method";

} // namespace

BusLockStatus MutexBusLockProbe::Probe()
{
    BusLockStatus status;
    status.mutexName = SMBUS_MUTEX_NAME;
    // Created or else opened, as the library does it; never owned.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, SMBUS_MUTEX_NAME);
    if (mutex == nullptr)
        mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, SMBUS_MUTEX_NAME);
    if (mutex != nullptr) {
        CloseHandle(mutex);
        status.state = BusLockState::Available;
    } else if (GetLastError() == ERROR_INVALID_HANDLE) {
        status.state = BusLockState::OtherObject;
    } else {
        status.state = BusLockState::Refused;
    }
    return status;
}
