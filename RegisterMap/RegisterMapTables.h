// The register map: its rows, and the name, access type and description of each.
#pragma once

#include <cstdint>

inline constexpr int REGISTER_MAP_ROWS = 31;
inline constexpr int REGISTER_NAME_WIDTH = 20;
inline constexpr int REGISTER_TYPE_WIDTH = 5;
inline constexpr int REGISTER_DESC_WIDTH = 60;

// Row 0 is register 0, row 1 the reserved registers 1 to 28 (never read), row r >= 2 register r + 27.
inline constexpr int MAP_ROW_DEVID = 0;
inline constexpr int MAP_ROW_RESERVED = 1;
inline constexpr int MAP_FIRST_READ_ROW = 2;
inline constexpr int MAP_ROW_TO_REGISTER_OFFSET = 27;
inline constexpr uint8_t DEVID_REGISTER = 0;
inline constexpr char MAP_NUM_DEVID[] = "0";
inline constexpr char MAP_NUM_RESERVED[] = "1~28";

extern const char RegName[REGISTER_MAP_ROWS][REGISTER_NAME_WIDTH];
extern const char RegType[REGISTER_MAP_ROWS][REGISTER_TYPE_WIDTH];
extern const char RegDesc[REGISTER_MAP_ROWS][REGISTER_DESC_WIDTH];
