// Saving the visible span: capture's CSV with k from the scope's start, and capture's SVG
// plot over that span with the event marks and no line across a gap.
#include "ScopeSave.h"
#include "scope_test_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace halvik::scope_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A newline at the end of the text gives no empty last line, so the line counts below are the
// header plus the rows.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    // The search resumes one character after each hit, so overlapping hits would count separately;
    // the tag searched for here cannot overlap itself.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class ScopeSave : public ::testing::Test
{
protected:
    // Holds k = 0 to 1499, 15 s at 100 Hz, without a gap. X is k % 100, so a row taken from the
    // wrong place shows in its X, while Y stays 0 and Z at 1 g.
    ScopeSave() : history_(ScopeHistoryCapacity(10, 100))
    {
        Fill(history_, 0, 1500, [](uint64_t k) {
            return std::array<int16_t, 3>{static_cast<int16_t>(k % 100), 0, ONE_G};
        });
    }

    ScopeHistory history_;
    const SampleUnits g_{SampleUnit::G, FullResolution2G()};
    const SampleUnits raw_{SampleUnit::Raw, FullResolution2G()};
};

TEST_F(ScopeSave, CsvHoldsTheVisibleSpanWithCapturesColumns)
{
    std::ostringstream out;
    // The span is first k, end k and rate, with the end left out: 1000 to 1499 are 500 rows, 501
    // lines with the header. At 100 Hz a sample is 10 ms, so k = 1499 stands at 14990 ms.
    WriteScopeCsv(out, history_, {1000, 1500, 100}, raw_);
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 501U);
    EXPECT_EQ(lines[0], "k,t_ms,x,y,z");
    EXPECT_EQ(lines[1], "1000,10000.000,0,0,256");
    EXPECT_EQ(lines[500], "1499,14990.000,99,0,256");
}

TEST_F(ScopeSave, CsvInGAndAcrossALoss)
{
    // The history ended at k = 1499, so 1500 to 1519 are missing and the flag marks the gap before
    // this sample.
    history_.Push({1520, {128, 0, ONE_G}, true}); // 20 lost
    std::ostringstream out;
    WriteScopeCsv(out, history_, {1498, 1521, 100}, g_);
    const std::vector<std::string> lines = Lines(out.str());
    // Of the 23 numbers in the span only 1498, 1499 and 1520 exist. Lost samples get no row, and
    // the jump in k and t_ms shows the loss.
    ASSERT_EQ(lines.size(), 4U);
    // X is 1499 % 100 = 99 counts, and 99 / 256 = 0.3867, written with three decimals. In the next
    // row 128 / 256 gives 0.500.
    EXPECT_EQ(lines[2], "1499,14990.000,0.387,0.000,1.000");
    EXPECT_EQ(lines[3], "1520,15200.000,0.500,0.000,1.000");
}

TEST_F(ScopeSave, SvgSpansTheVisibleTimeWithTheMarks)
{
    // The later mark is entered first, so both must be drawn whatever their order in the history.
    history_.Mark({1250, "single_tap"});
    history_.Mark({1100, "free_fall"});
    std::ostringstream out;
    WriteScopeSvg(out, history_, {1000, 1500, 100}, g_);
    const std::string svg = out.str();
    // The time axis from the span's start, not from 0.
    EXPECT_THAT(svg, HasSubstr("<text x=\"80.00\" y=\"398\" text-anchor=\"middle\" stroke=\"none\" fill=\"black\">10000<"));
    EXPECT_THAT(svg, HasSubstr(">15000</text>"));
    EXPECT_THAT(svg, HasSubstr("<g id=\"marks\""));
    EXPECT_THAT(svg, HasSubstr(">single_tap</text>"));
    EXPECT_THAT(svg, HasSubstr(">free_fall</text>"));
    // One line for each of X, Y and Z, as the span has no gap.
    EXPECT_EQ(Count(svg, "<polyline"), 3U);
}

TEST_F(ScopeSave, SvgBreaksEachLineAtAGap)
{
    // k = 1500 to 1599 were never pushed, and the last argument flags 1600 as following a gap.
    // Each axis breaks into 800 to 1499 and 1600 to 1699, so three axes give six lines.
    Fill(history_, 1600, 1700, AtRest(0, 0, ONE_G), true);
    std::ostringstream out;
    WriteScopeSvg(out, history_, {800, 1700, 100}, g_);
    EXPECT_EQ(Count(out.str(), "<polyline"), 6U);
    // This history has no events, so the group for the marks must be left out, not written empty.
    EXPECT_THAT(out.str(), Not(HasSubstr("<g id=\"marks\"")));
}

TEST_F(ScopeSave, WritesBothFilesUnderTheStem)
{
    const std::string stem = ::testing::TempDir() + "scope-save-test";
    EXPECT_EQ(SaveScopeSpan(stem, history_, {1000, 1500, 100}, raw_), std::nullopt);
    for (const char* extension : {".csv", ".svg"}) {
        std::ifstream file(stem + extension);
        EXPECT_TRUE(file.good()) << extension;
        // Closed before the removal, since Windows does not delete a file that is open this way. A
        // file left behind would let a later run pass without saving anything.
        file.close();
        (void)std::remove((stem + extension).c_str());
    }
    // The folder does not exist, so creating the file fails. The error must come back as text for
    // the status line, and a one-sample span is enough for that.
    const auto refused = SaveScopeSpan(::testing::TempDir() + "no-such-folder/x", history_, {0, 1, 100}, raw_);
    ASSERT_TRUE(refused.has_value());
    EXPECT_THAT(*refused, HasSubstr("cannot be created"));
}

} // namespace
} // namespace halvik::scope_test
