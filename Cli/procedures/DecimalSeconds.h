// Seconds as the user wrote them, kept exact: a double holds neither 1.1 nor 0.07, and
// 1.1 s at 100 Hz must be 110 samples, not the 111 that 110.00000000000001 rounds up to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct DecimalSeconds
{
    uint64_t whole = 0;
    std::string fraction; // the digits after the point, as written

    double Value() const;
    bool IsZero() const;
};

// Decimal digits with an optional point and fraction ("10", "0.5", ".5"); at most 9 whole digits.
std::optional<DecimalSeconds> ParseDecimalSeconds(std::string_view text);

// ceil(seconds x rate) for BW_RATE's code (rate = 100 Hz x 2^(code - 10)), computed exactly.
uint64_t SamplesWithin(const DecimalSeconds& duration, uint8_t rateCode);
