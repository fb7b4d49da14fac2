/*
 * Fills three parallel arrays with the register map's names, access types and descriptions, so
 * that one row index gives all three texts and a new or moved row has to change in each array at
 * the same place.
 */
#include "RegisterMapTables.h"

// The data registers are named without the underscore the register panel's labels use.
const char RegName[REGISTER_MAP_ROWS][REGISTER_NAME_WIDTH] = {
    "DEVID",          "Reserved",   "THRESH_TAP", "OFSX",       "OFSY",        "OFSZ",
    "DUR",            "Latent",     "Window",     "THRESH_ACT", "THRESH_INACT", "TIME_INACT",
    "ACT_INACT_CTL",  "THRESH_FF",  "TIME_FF",    "TAP_AXES",   "ACT_TAP_STATUS", "BW_RATE",
    "POWER_CTL",      "INT_ENABLE", "INT_MAP",    "INT_SOURCE", "DATA_FORMAT", "DATAX0",
    "DATAX1",         "DATAY0",     "DATAY1",     "DATAZ0",     "DATAZ1",      "FIFO_CTL",
    "FIFO_STATUS",
};

// An empty type marks the reserved row, here row 1. Row 16, for example, is register 16 + 27 = 43,
// ACT_TAP_STATUS, and reads R.
const char RegType[REGISTER_MAP_ROWS][REGISTER_TYPE_WIDTH] = {
    "R",   "",    "R/W", "R/W", "R/W", "R/W", "R/W", "R/W", "R/W", "R/W", "R/W",
    "R/W", "R/W", "R/W", "R/W", "R/W", "R",   "R/W", "R/W", "R/W", "R/W", "R",
    "R/W", "R",   "R",   "R",   "R",   "R",   "R",   "R/W", "R",
};

// Each text needs room for its terminating zero: the longest here has 57 characters and so takes
// 58 of the 60.
const char RegDesc[REGISTER_MAP_ROWS][REGISTER_DESC_WIDTH] = {
    "Device ID",
    "Reserved; do not access",
    "Tap threshold",
    "X-axis offset",
    "Y-axis offset",
    "Z-axis offset",
    "Tap duration",
    "Tap latency",
    "Tap window",
    "Activity threshold",
    "Inactivity threshold",
    "Inactivity time",
    "Axis enable control for activity and inactivity detection",
    "Free-fall threshold",
    "Free-fall time",
    "Axis control for single tap/double tap",
    "Source of single tap/double tap",
    "Data rate and power mode control",
    "Power-saving features control",
    "Interrupt enable control",
    "Interrupt mapping control",
    "Source of interrupts",
    "Data format control",
    "X-Axis Data 0",
    "X-Axis Data 1",
    "Y-Axis Data 0",
    "Y-Axis Data 1",
    "Z-Axis Data 0",
    "Z-Axis Data 1",
    "FIFO control",
    "FIFO status",
};
