// The seam between the accelerometer operations and the system-wide SMBus
// lock: the library runs on a named mutex, tests play a scripted lock.
#ifndef HALVIK_BUS_LOCK_SEAM_H
#define HALVIK_BUS_LOCK_SEAM_H

#include <cstdint>

namespace halvik {

enum class Bus_Lock_Wait {
    ACQUIRED,
    ABANDONED,    // acquired from a holder that died holding it
    TIMED_OUT,
    UNAVAILABLE,  // there is no lock to take: go on without it
};

class Bus_Lock_Seam {
public:
    virtual Bus_Lock_Wait Wait_Bus_Lock(uint32_t limit_ms) = 0;
    // Only after ACQUIRED or ABANDONED.
    virtual void Release_Bus_Lock() = 0;

protected:
    ~Bus_Lock_Seam() = default;
};

}  // namespace halvik

#endif
