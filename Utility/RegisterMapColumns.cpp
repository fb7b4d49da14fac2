/*
 * Holds the headings and pixel widths, in the enum's order.
 */
#include "RegisterMapColumns.h"

const RegisterMapColumnLayout RegisterMapColumns[MAP_COLUMN_COUNT] = {
    {"Num", 40}, {"Name", 110}, {"Type", 40}, {"Value", 40}, {"Description", 300},
};
