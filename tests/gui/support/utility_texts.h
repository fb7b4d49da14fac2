// The texts the program shows in its register choice box and register map.
#pragma once

#include <array>

namespace halvik::gui {

// Register 0 plus registers 29 to 57 make 1 + 29 = 30 entries; the reserved registers 1 to 28 have
// none.
inline constexpr int kComboEntryCount = 30;
// From index 1 on, the entry at index i is register i + 28, so 17 is register 45. This has to stay
// in step with kDefaultComboText.
inline constexpr int kDefaultComboIndex = 17;
inline constexpr const char *kDefaultComboText = "45 : POWER_CTL";
inline constexpr const char *kDefaultWriteText = "0A";

// These names are not all spelled as in kMapRows: DATA_X0 here is DATAX0 there. Neither table can
// be derived from the other.
inline constexpr std::array<const char *, kComboEntryCount> kComboLabels = {
    "00 : DEVID",         "29 : THRESH_TAP",  "30 : OFSX",          "31 : OFSY",          "32 : OFSZ",
    "33 : DUR",           "34 : Latent",      "35 : Window",        "36 : THRESH_ACT",    "37 : THRESH_INACT",
    "38 : TIME_INACT",    "39 : ACT_INACT_CTL", "40 : THRESH_FF",   "41 : TIME_FF",       "42 : TAP_AXES",
    "43 : ACT_TAP_STATUS", "44 : BW_RATE",    "45 : POWER_CTL",     "46 : INT_ENABLE",    "47 : INT_MAP",
    "48 : INT_SOURCE",    "49 : DATA_FORMAT", "50 : DATA_X0",       "51 : DATA_X1",       "52 : DATA_Y0",
    "53 : DATA_Y1",       "54 : DATA_Z0",     "55 : DATA_Z1",       "56 : FIFO_CTL",      "57 : FIFO_STATUS",
};

struct MapColumn {
    const char *heading;
    int width;
};
inline constexpr int kMapColumnCount = 5;
// Counted from 0. The MapRow fields fill the columns around it: num, name and type go to 0 to 2,
// description to 4.
inline constexpr int kMapValueColumn = 3;
inline constexpr std::array<MapColumn, kMapColumnCount> kMapColumns = {{
    {"Num", 40}, {"Name", 110}, {"Type", 40}, {"Value", 40}, {"Description", 300},
}};

// A register map row without its value, which depends on the device.
struct MapRow {
    // Text instead of a number, because the reserved row shows the range 1~28.
    const char *num;
    const char *name;
    const char *type;
    const char *description;
};
// One more than the choice box has, since the reserved range gets a row here.
inline constexpr int kMapRowCount = 31;
// This single row stands for 28 registers, which is why the row arithmetic below is shifted by 27
// and not by 28.
inline constexpr int kReservedRow = 1;
inline constexpr std::array<MapRow, kMapRowCount> kMapRows = {{
    {"0", "DEVID", "R", "Device ID"},
    {"1~28", "Reserved", "", "Reserved; do not access"},
    {"29", "THRESH_TAP", "R/W", "Tap threshold"},
    {"30", "OFSX", "R/W", "X-axis offset"},
    {"31", "OFSY", "R/W", "Y-axis offset"},
    {"32", "OFSZ", "R/W", "Z-axis offset"},
    {"33", "DUR", "R/W", "Tap duration"},
    {"34", "Latent", "R/W", "Tap latency"},
    {"35", "Window", "R/W", "Tap window"},
    {"36", "THRESH_ACT", "R/W", "Activity threshold"},
    {"37", "THRESH_INACT", "R/W", "Inactivity threshold"},
    {"38", "TIME_INACT", "R/W", "Inactivity time"},
    {"39", "ACT_INACT_CTL", "R/W", "Axis enable control for activity and inactivity detection"},
    {"40", "THRESH_FF", "R/W", "Free-fall threshold"},
    {"41", "TIME_FF", "R/W", "Free-fall time"},
    {"42", "TAP_AXES", "R/W", "Axis control for single tap/double tap"},
    {"43", "ACT_TAP_STATUS", "R", "Source of single tap/double tap"},
    {"44", "BW_RATE", "R/W", "Data rate and power mode control"},
    {"45", "POWER_CTL", "R/W", "Power-saving features control"},
    {"46", "INT_ENABLE", "R/W", "Interrupt enable control"},
    {"47", "INT_MAP", "R/W", "Interrupt mapping control"},
    {"48", "INT_SOURCE", "R", "Source of interrupts"},
    {"49", "DATA_FORMAT", "R/W", "Data format control"},
    {"50", "DATAX0", "R", "X-Axis Data 0"},
    {"51", "DATAX1", "R", "X-Axis Data 1"},
    {"52", "DATAY0", "R", "Y-Axis Data 0"},
    {"53", "DATAY1", "R", "Y-Axis Data 1"},
    {"54", "DATAZ0", "R", "Z-Axis Data 0"},
    {"55", "DATAZ1", "R", "Z-Axis Data 1"},
    {"56", "FIFO_CTL", "R/W", "FIFO control"},
    {"57", "FIFO_STATUS", "R", "FIFO status"},
}};

// Row r from 2 on shows register r + 27.
inline constexpr int RegisterOfMapRow(int row) { return row == 0 ? 0 : row + 27; }
// Undoes RegisterOfMapRow for register 0 and for 29 to 57: 45 gives row 18, and 57 gives row 30,
// the last one. Registers 1 to 28 must not be passed, as they have no row of their own; 5 would
// give -22.
inline constexpr int MapRowOfRegister(int reg) { return reg == 0 ? 0 : reg - 27; }

}  // namespace halvik::gui
