#include "PlotPalette.h"

#include <cstdio>

std::string HexColour(PlotColour colour)
{
    char text[8];
    (void)std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return text;
}
