// How the reports name the axes and round and write their numbers.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

inline constexpr char AXIS_NAMES[3][2] = {"x", "y", "z"};

// Rounded as shown; + 0.0 turns a rounded -0 into 0.
inline double Tenths(double value)
{
    return std::round(value * 10.0) / 10.0 + 0.0;
}

inline double Hundredths(double value)
{
    return std::round(value * 100.0) / 100.0 + 0.0;
}

// One number in a printf format: "%+.1f".
inline std::string Formatted(const char* format, double value)
{
    char text[32];
    (void)std::snprintf(text, sizeof text, format, value);
    return text;
}
