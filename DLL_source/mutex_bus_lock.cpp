#include "mutex_bus_lock.h"

#include <windows.h>

#include "gsensor_constants.h"

namespace halvik {

namespace {

class Named_Mutex_Lock final : public Bus_Lock_Seam {
public:
    Bus_Lock_Wait Wait_Bus_Lock(uint32_t limit_ms) override
    {
        if (!tried_) {
            tried_ = true;
            mutex_ = Create_Or_Open();
        }
        if (mutex_ == nullptr)
            return Bus_Lock_Wait::UNAVAILABLE;
        switch (WaitForSingleObject(mutex_, limit_ms)) {
        case WAIT_OBJECT_0:
            return Bus_Lock_Wait::ACQUIRED;
        case WAIT_ABANDONED:
            return Bus_Lock_Wait::ABANDONED;
        case WAIT_TIMEOUT:
            return Bus_Lock_Wait::TIMED_OUT;
        default:
            // A handle the system will not wait on is as good as no lock.
            return Bus_Lock_Wait::UNAVAILABLE;
        }
    }

    void Release_Bus_Lock() override { ReleaseMutex(mutex_); }

    void Close()
    {
        if (mutex_ != nullptr)
            CloseHandle(mutex_);
        mutex_ = nullptr;
        tried_ = false;
    }

private:
    static HANDLE Create_Or_Open()
    {
        // Not owned on creation: ownership is taken per operation. A mutex made
        // by another account may refuse creation yet allow opening it.
        HANDLE mutex = CreateMutexA(nullptr, FALSE, SMBUS_MUTEX_NAME);
        if (mutex == nullptr)
            mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, SMBUS_MUTEX_NAME);
        return mutex;
    }

    HANDLE mutex_ = nullptr;
    bool tried_ = false;  // a failure to create or open is not retried until the next binding
};

Named_Mutex_Lock &The_Lock()
{
    static Named_Mutex_Lock lock;
    return lock;
}

}  // namespace

Bus_Lock_Seam &Mutex_Bus_Lock()
{
    return The_Lock();
}

void Close_Bus_Lock()
{
    The_Lock().Close();
}

}  // namespace halvik
