// The colours every picture of the axes uses, so the SVG plot and the live scope read alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct PlotColour
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    bool operator==(const PlotColour& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const PlotColour& other) const { return !(*this == other); }
};

// X, Y, Z.
inline constexpr std::array<PlotColour, 3> AXIS_COLOURS = {{{0xd6, 0x27, 0x28}, {0x2c, 0xa0, 0x2c}, {0x1f, 0x77, 0xb4}}};
inline constexpr std::array<const char*, 3> AXIS_LABELS = {"X", "Y", "Z"};
inline constexpr PlotColour PLOT_BACKGROUND{0xff, 0xff, 0xff};
inline constexpr PlotColour PLOT_GRID{0xee, 0xee, 0xee};
inline constexpr PlotColour PLOT_FRAME{0x00, 0x00, 0x00};
inline constexpr PlotColour PLOT_TEXT{0x00, 0x00, 0x00};
// An event's vertical line and its name.
inline constexpr PlotColour PLOT_MARK{0x94, 0x67, 0xbd};

// "#d62728", as SVG writes a colour.
std::string HexColour(PlotColour colour);
