// The register map view's columns.
#pragma once

// Column numbers serve both as list positions and as indices into the layout array, which
// MAP_COLUMN_COUNT sizes.
enum RegisterMapColumn { MAP_COLUMN_NUM, MAP_COLUMN_NAME, MAP_COLUMN_TYPE, MAP_COLUMN_VALUE, MAP_COLUMN_DESC, MAP_COLUMN_COUNT };

struct RegisterMapColumnLayout
{
    const char* heading;
    int widthPixels;
};
extern const RegisterMapColumnLayout RegisterMapColumns[MAP_COLUMN_COUNT];
