// The SMBus lock as the library runs it: the named mutex that SMBus tools on
// Windows share, created or opened once per binding.
#ifndef HALVIK_MUTEX_BUS_LOCK_H
#define HALVIK_MUTEX_BUS_LOCK_H

#include "bus_lock_seam.h"

namespace halvik {

Bus_Lock_Seam &Mutex_Bus_Lock();

// Closes the mutex handle; the next wait creates or opens it anew.
void Close_Bus_Lock();

}  // namespace halvik

#endif
