// Holding the system-wide SMBus lock around one operation's bus work, so
// other SMBus users on the machine never interleave their port writes with
// ours. Free of the machine: the lock comes through its seam.
#ifndef HALVIK_BUS_LOCK_H
#define HALVIK_BUS_LOCK_H

#include "bus_lock_seam.h"

namespace halvik {

class Bus_Hold {
public:
    // Waits up to BUS_LOCK_TIMEOUT_MS.
    explicit Bus_Hold(Bus_Lock_Seam &lock);
    // Releases the lock if this hold took it.
    ~Bus_Hold();
    Bus_Hold(const Bus_Hold &) = delete;
    Bus_Hold &operator=(const Bus_Hold &) = delete;

    // True when another user kept the lock for the whole wait: the bus must
    // not be touched. A lock that does not exist does not stop the caller.
    bool Timed_Out() const { return timed_out_; }

private:
    Bus_Lock_Seam &lock_;
    bool held_ = false;
    bool timed_out_ = false;
};

}  // namespace halvik

#endif
