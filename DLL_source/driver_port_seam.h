// The seam as the library runs it: the driver binding, its two port
// primitives and timeGetTime.
#ifndef HALVIK_DRIVER_PORT_SEAM_H
#define HALVIK_DRIVER_PORT_SEAM_H

#include "port_seam.h"

namespace halvik {

Port_Seam &Driver_Port_Seam();

}  // namespace halvik

#endif
