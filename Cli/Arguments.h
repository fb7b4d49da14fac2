// The command line's own values, taken as text and checked before any bus traffic.
// Each parser throws UsageError with a message naming the argument and what it accepts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class RegisterUse { Read, Write };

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

// "45 (POWER_CTL)", or "200" for a register outside the map.
std::string RegisterLabel(uint8_t reg);

// "0x0A".
std::string HexByte(uint8_t value);
