// What a library result code means to the user, and the exit code it leads to.
#pragma once

#include "ExitCodes.h"

#include <cstdint>
#include <string>

std::string DescribeResult(int32_t result);

// 0 for GS_OK, 3 when the driver library could not be bound, 1 for every other failure.
ExitCode ExitCodeForResult(int32_t result);

// Where the driver library is looked for and what it needs.
extern const char NO_DRIVER_MESSAGE[];
