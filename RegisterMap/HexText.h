// The write field's hexadecimal text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Every character is one hexadecimal digit position, counted from the right; a character
// outside 0-9, A-F, a-f counts as digit 0. No prefix, sign or blank handling, never fails.
// Positions beyond the eighth fall outside 32 bits and add nothing.
int32_t ParseHexText(const char* text);

// Accepts optional blanks, an optional 0x or 0X, one or more hexadecimal digits whose value
// is at most 0xFF (leading zeros allowed) and optional blanks; nothing for any other text.
std::optional<uint8_t> ParseWriteText(std::string_view text);
