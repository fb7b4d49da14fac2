// The output data rates capture can record: BW_RATE codes 0 to 13 (0.09765625 to 800 Hz).
// 1600 and 3200 Hz need more than a 100 kHz SMBus carries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint8_t HIGHEST_CAPTURE_RATE_CODE = 13;

// HZ written exactly (0.09765625, 12.5, 800) or as the usual two-decimal label of the six
// lowest rates (0.10 0.20 0.39 0.78 1.56 3.13). Throws UsageError otherwise.
uint8_t ParseRateArgument(std::string_view text);

// The exact rate with no trailing zeros: "800", "3.125", "0.09765625".
std::string RateText(double hz);
