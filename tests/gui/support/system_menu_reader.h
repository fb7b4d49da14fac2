// The main dialog's system menu as the program holds it. Menus of another
// process cannot be read from outside under Wine, so a small module is loaded
// into the program that writes the entries to a file and unloads again.
#pragma once

#include "child_process.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace halvik::gui {

// Entries top to bottom: "SEPARATOR" or "<command id> <text>".
std::optional<std::vector<std::string>> ReadSystemMenu(const process::ChildProcess &process, DWORD timeoutMs);

}  // namespace halvik::gui
