// The command line's own values, taken as text and checked before any bus traffic.
// Each parser throws UsageError with a message naming the argument and what it accepts.
#pragma once

#include "DecimalSeconds.h"

#include <cstdint>
#include <string>
#include <string_view>

enum class RegisterUse { Read, Write };

inline constexpr char REG_HELP[] =
    "Register: a decimal number 0 to 255, a 0x-hex number, or a name in any case (POWER_CTL; "
    "DATAX0 or DATA_X0). 1 to 28 are reserved; numbers above 57 go to the library as they are.";
inline constexpr char VALUE_HELP[] =
    "One byte in hexadecimal, as in the dialog: optional blanks, optional 0x, at most FF. "
    "10 means 0x10, not ten.";

// A decimal number 0 to 255 (leading zeros are decimal too), 0x-hex up to 0xFF, or a
// register name in either spelling, in any case. Refuses the reserved registers 1 to
// 28, and for a write the read-only ones; numbers above 57 pass as they are.
uint8_t ParseRegisterArgument(std::string_view text, RegisterUse use);

// One byte in hexadecimal by the dialog's write-text rule: "10" is 0x10.
uint8_t ParseValueArgument(std::string_view text);

// Decimal whole numbers and seconds for watch.
uint32_t ParseIntervalArgument(std::string_view text);
uint64_t ParseCountArgument(std::string_view text);
double ParseDurationArgument(std::string_view text);
// The same seconds, exact, for a count of samples.
DecimalSeconds ParseDurationSeconds(std::string_view text);
