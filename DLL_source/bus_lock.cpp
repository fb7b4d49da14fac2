#include "bus_lock.h"

#include "gsensor_constants.h"

namespace halvik {

Bus_Hold::Bus_Hold(Bus_Lock_Seam &lock) : lock_(lock)
{
    switch (lock_.Wait_Bus_Lock(BUS_LOCK_TIMEOUT_MS)) {
    case Bus_Lock_Wait::ACQUIRED:
    // The dead holder may have left the host mid-transaction; the sequence's
    // idle wait and its clearing of stale flags already cope with that.
    case Bus_Lock_Wait::ABANDONED:
        held_ = true;
        break;
    case Bus_Lock_Wait::TIMED_OUT:
        timed_out_ = true;
        break;
    case Bus_Lock_Wait::UNAVAILABLE:
        break;
    }
}

Bus_Hold::~Bus_Hold()
{
    if (held_)
        lock_.Release_Bus_Lock();
}

}  // namespace halvik
