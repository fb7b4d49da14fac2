// The library's result codes as the sensor bus gives them: success, or a failure with
// what it means to the user and its kind.
#pragma once

#include "BusResult.h"

#include <cstdint>

BusResult LibraryResult(int32_t code);

// Where the driver library is looked for and what it needs.
extern const char NO_DRIVER_MESSAGE[];
