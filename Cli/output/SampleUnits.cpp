#include "SampleUnits.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr double G_DECIMALS_SCALE = 1000.0;
} // namespace

double SampleUnits::Value(int16_t raw) const
{
    if (units_ == WatchUnits::Raw)
        return raw;
    return std::round(format_.ToG(raw) * G_DECIMALS_SCALE) / G_DECIMALS_SCALE;
}

std::string SampleUnits::Text(int16_t raw) const
{
    char text[32];
    if (units_ == WatchUnits::Raw)
        (void)std::snprintf(text, sizeof text, "%d", static_cast<int>(raw));
    else
        (void)std::snprintf(text, sizeof text, "%.3f", Value(raw));
    return text;
}
