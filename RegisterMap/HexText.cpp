/*
 * Turns typed hexadecimal text into numbers in two ways: a lenient sum over digit positions, and a
 * strict check that admits one byte at most and then hands its bare digits to the lenient reader
 * for the value.
 */
#include "HexText.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr char HEX_ALPHABET[] = "0123456789ABCDEF";
constexpr std::string_view BLANKS = " \t";
constexpr size_t MAX_SIGNIFICANT_DIGITS = 2; // one byte

bool IsHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

int32_t ParseHexText(const char* text)
{
    const size_t length = std::strlen(text);
    uint32_t sum = 0; // unsigned so that texts of more than eight characters wrap instead of overflowing
    for (size_t k = 0; k < length; ++k) {
        const size_t position = length - 1 - k;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(text[k])));
        const char* found = std::strchr(HEX_ALPHABET, upper);
        if (found == nullptr)
            continue;
        // Eight shifts push the 1 out of 32 bits, so weight turns 0 and the loop can stop early.
        // "1A" adds 1 * 16 and 10 * 1, giving 26.
        uint32_t weight = 1;
        for (size_t shift = 0; shift < position && weight != 0; ++shift)
            weight <<= 4;
        sum += static_cast<uint32_t>(found - HEX_ALPHABET) * weight;
    }
    return static_cast<int32_t>(sum);
}

std::optional<uint8_t> ParseWriteText(std::string_view text)
{
    const size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos)
        return std::nullopt;
    std::string_view digits = text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    if (digits.empty())
        return std::nullopt;
    for (char c : digits) {
        if (!IsHexDigit(c))
            return std::nullopt;
    }
    // Leading zeros do not count: "0x001F" passes as 1F, while "100" has three significant digits
    // and is refused. All zeros give npos and mean 0.
    const size_t significant = digits.find_first_not_of('0');
    if (significant != std::string_view::npos && digits.size() - significant > MAX_SIGNIFICANT_DIGITS)
        return std::nullopt;
    // Clean digits are exactly what ParseHexText reads right.
    return static_cast<uint8_t>(ParseHexText(std::string(digits).c_str()));
}
