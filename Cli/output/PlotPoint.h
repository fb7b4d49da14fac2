// One point of a plot: a time and the three axes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

struct PlotPoint
{
    int64_t tMs = 0;
    std::array<std::optional<int16_t>, 3> axes; // X, Y, Z; empty where the read failed
};
