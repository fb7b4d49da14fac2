// The write field's text: ParseWriteText accepts exactly one clean byte and
// yields exactly that byte; ParseHexText sums digit positions. Both are checked
// against readers written here from the rules, and each gets a heap copy of
// exactly the text's size, so a read past its end is an ASan report.
#include "fuzz_check.h"
#include "HexText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace {

int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

// Blanks, an optional 0x or 0X, hexadecimal digits worth at most 0xFF, blanks.
std::optional<uint8_t> ExpectedWriteByte(const unsigned char* text, size_t size)
{
    size_t begin = 0;
    size_t end = size;
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    if (end - begin >= 2 && text[begin] == '0' && (text[begin + 1] == 'x' || text[begin + 1] == 'X'))
        begin += 2;
    if (begin == end)
        return std::nullopt;
    unsigned value = 0;
    for (size_t i = begin; i < end; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
        if (value > 0xFF)
            return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

// Each character up to the terminator is one digit position from the right,
// a non-digit counting 0; positions past the eighth fall outside 32 bits.
uint32_t ExpectedHexSum(const unsigned char* text, size_t size)
{
    size_t length = 0;
    while (length < size && text[length] != '\0')
        ++length;
    uint32_t sum = 0;
    for (size_t k = 0; k < length; ++k) {
        const size_t position = length - 1 - k;
        const int digit = HexValue(text[k]);
        if (digit > 0 && position < 8)
            sum += static_cast<uint32_t>(digit) << (4 * position);
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly the text, no terminator: nothing may look past its end.
    const std::unique_ptr<char[]> exact(new char[size]);
    if (size != 0)
        std::memcpy(exact.get(), data, size);
    const std::optional<uint8_t> byte = ParseWriteText(std::string_view(exact.get(), size));
    const std::optional<uint8_t> expected = ExpectedWriteByte(data, size);
    Check(byte.has_value() == expected.has_value(), "accepted other than by the rule");
    Check(!byte || *byte == *expected, "an accepted text yields another byte");

    // The same text terminated right after its last byte.
    const std::unique_ptr<char[]> terminated(new char[size + 1]);
    if (size != 0)
        std::memcpy(terminated.get(), data, size);
    terminated[size] = '\0';
    Check(static_cast<uint32_t>(ParseHexText(terminated.get())) == ExpectedHexSum(data, size),
          "the digit sum differs");
    return 0;
}
