// ParseHexText, the write text's digit reader, against its worked examples.
#include "HexText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct ParseCase
{
    const char* text;
    int32_t sum;
};

class ParseHexTextExamples : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseHexTextExamples, ReturnsTheSumAndItsLowByte)
{
    const ParseCase& example = GetParam();
    const int32_t sum = ParseHexText(example.text);
    EXPECT_EQ(sum, example.sum) << '"' << example.text << '"';
    EXPECT_EQ(static_cast<uint8_t>(sum), static_cast<uint8_t>(example.sum)) << '"' << example.text << '"';
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, ParseHexTextExamples,
                         testing::Values(ParseCase{"FF", 255},
                                         ParseCase{"0xFF", 255}, // 0 and x fill positions 3 and 2 with zeros
                                         ParseCase{"ff", 255},
                                         ParseCase{"0A", 10},
                                         ParseCase{"1G", 16}, // G counts 0 but keeps its position
                                         ParseCase{"G1", 1},
                                         ParseCase{"123", 0x123},
                                         ParseCase{"FF ", 0xFF0},
                                         ParseCase{"", 0},
                                         ParseCase{"0x0000F", 15}, // the eight-character 0x0000FF after the cut
                                         ParseCase{"FFFFFFF", 0xFFFFFFF}));

TEST(ParseHexText, EveryNonDigitCountsAsZero)
{
    EXPECT_EQ(ParseHexText("-1"), 1);
    EXPECT_EQ(ParseHexText("+1"), 1);
    EXPECT_EQ(ParseHexText(" 1 "), 0x10);
    EXPECT_EQ(ParseHexText("\xff"), 0); // a byte above 0x7F is no digit either
}

TEST(ParseHexText, PositionsBeyondThirtyTwoBitsAddNothing)
{
    EXPECT_EQ(ParseHexText("1000000FF"), 0xFF);
    EXPECT_EQ(ParseHexText("0000000000AB"), 0xAB);
    EXPECT_EQ(ParseHexText("FFFFFFFF"), -1);
}

} // namespace
