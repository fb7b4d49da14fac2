// Strings from the program's own string table.
#pragma once

#include <windows.h>

#include <string>

// The string, or an empty one when the table has no such entry.
std::string LoadResourceString(UINT stringId);
