// Shared by the system menu dump module and the test that loads it into the
// utility: where the dump goes and what it looks like.
#pragma once

#include <windows.h>

#include <string>

namespace halvik::gui {

inline constexpr const char *kSystemMenuDumpModule = "halvik_system_menu_dump.dll";
inline constexpr const char *kDumpSeparator = "SEPARATOR";

// One line per entry, top to bottom: "SEPARATOR" or "<command id> <text>".
inline std::string SystemMenuDumpPath(DWORD processId) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "halvik_system_menu_" + std::to_string(processId) + ".txt";
}

}  // namespace halvik::gui
