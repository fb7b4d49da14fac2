// The write field's validation: exactly one byte in hexadecimal, or nothing is written.
#include "HexText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// One row: a text the parser must accept and the byte it must yield.
struct AcceptedCase
{
    const char* text;
    uint8_t byte;
};

class AcceptedWriteText : public testing::TestWithParam<AcceptedCase>
{
};

TEST_P(AcceptedWriteText, GivesExactlyThatByte)
{
    const std::optional<uint8_t> byte = ParseWriteText(GetParam().text);
    // An assertion that ends the test here, because the next line dereferences the optional and
    // must not do so when it is empty.
    ASSERT_TRUE(byte.has_value()) << '"' << GetParam().text << '"';
    EXPECT_EQ(*byte, GetParam().byte) << '"' << GetParam().text << '"';
}

// The value decides, not the number of digits: 000FF has five and is still 255. Blanks and tabs
// around the text are dropped, and both the prefix and the digits may be in either case.
INSTANTIATE_TEST_SUITE_P(Texts, AcceptedWriteText,
                         testing::Values(AcceptedCase{"FF", 0xFF},
                                         AcceptedCase{"ff", 0xFF},
                                         AcceptedCase{"0xFF", 0xFF},
                                         AcceptedCase{"0X0a", 0x0A},
                                         AcceptedCase{"0A", 0x0A}, // the start-up default
                                         AcceptedCase{" 0A ", 0x0A},
                                         AcceptedCase{"FF ", 0xFF},
                                         AcceptedCase{"\t1f\t", 0x1F},
                                         AcceptedCase{"000FF", 0xFF},
                                         AcceptedCase{"0x0000FF", 0xFF}, // read in full, not cut to seven
                                         AcceptedCase{"00000000000000000001", 0x01},
                                         AcceptedCase{"7", 0x07},
                                         AcceptedCase{"0", 0x00},
                                         AcceptedCase{"0x0", 0x00},
                                         AcceptedCase{"0x00", 0x00},
                                         AcceptedCase{"80", 0x80}));

// The parameter is the bare text, since a refusal has no byte to compare.
class RefusedWriteText : public testing::TestWithParam<const char*>
{
};

TEST_P(RefusedWriteText, GivesNothing)
{
    // Refusal is an empty optional and not a zero byte, because "0" is a valid text whose value is
    // 0.
    EXPECT_FALSE(ParseWriteText(GetParam()).has_value()) << '"' << GetParam() << '"';
}

// 100 is 256, the first value past the range, and 0FFF is 4095, so a leading zero does not excuse
// a large value. The empty and blank texts stand for a field with no digits, which must not pass
// as 0.
INSTANTIATE_TEST_SUITE_P(Texts, RefusedWriteText,
                         testing::Values("", " ", "\t",
                                         "1G", "G1", "FFh", // not hexadecimal
                                         "123", "100", "0x100", "0FFF", "FFFFFFFF", // above 0xFF
                                         "0x", "0X", " 0x ", "x1", "0xx1", "0x 1", "00x1", // prefix alone or misplaced
                                         "F F", "- 1", // blank inside
                                         "-1", "+1")); // no sign

} // namespace
