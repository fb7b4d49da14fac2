// One sample of the three axes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

struct WatchSample
{
    int64_t tMs = 0;
    std::array<std::optional<int16_t>, 3> axes; // X, Y, Z; empty where the read failed
};
