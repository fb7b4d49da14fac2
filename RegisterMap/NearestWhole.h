// The one rounding rule of the engineer's units: to the nearest whole, halves away from zero.
#pragma once

#include <cstdint>

struct Quotient
{
    int64_t numerator;
    int64_t denominator; // above 0
};

inline int64_t NearestWhole(Quotient quotient)
{
    const int64_t magnitude = quotient.numerator < 0 ? -quotient.numerator : quotient.numerator;
    int64_t whole = magnitude / quotient.denominator;
    if ((magnitude % quotient.denominator) * 2 >= quotient.denominator)
        ++whole;
    return quotient.numerator < 0 ? -whole : whole;
}
