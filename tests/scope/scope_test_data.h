// Synthetic streams for the scope's tests: a history filled from a function of k, at the
// data format most tests use (full resolution, +/-2 g: 256 counts a g).
#pragma once

#include "ScopeHistory.h"
#include "SensorFormat.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

namespace halvik::scope_test {

inline constexpr int16_t ONE_G = 256;

inline DataFormat FullResolution2G()
{
    DataFormat format;
    format.rangeG = 2;
    format.fullResolution = true;
    return format;
}

using Signal = std::function<std::array<int16_t, 3>(uint64_t k)>;

// Samples k = first .. last - 1, one each.
inline void Fill(ScopeHistory& history, uint64_t first, uint64_t last, const Signal& signal, bool gapAtFirst = false)
{
    for (uint64_t k = first; k < last; ++k)
        history.Push({k, signal(k), gapAtFirst && k == first});
}

inline Signal AtRest(int16_t x, int16_t y, int16_t z)
{
    return [=](uint64_t) { return std::array<int16_t, 3>{x, y, z}; };
}

// Gravity tilting about the Y axis once every `periodS` seconds.
inline Signal Tilting(double rateHz, double periodS)
{
    return [=](uint64_t k) {
        const double angle = 2 * 3.14159265358979 * static_cast<double>(k) / (rateHz * periodS);
        return std::array<int16_t, 3>{static_cast<int16_t>(std::lround(ONE_G * std::sin(angle))),
                                      static_cast<int16_t>(std::lround(ONE_G * 0.3 * std::cos(angle))),
                                      static_cast<int16_t>(std::lround(ONE_G * std::cos(angle)))};
    };
}

} // namespace halvik::scope_test
