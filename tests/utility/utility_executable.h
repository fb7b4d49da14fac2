// The built program, staged beside the test programs.
#pragma once

#include <string>

std::string UtilityExecutablePath();
