// The scope's memory and its reduction to pixel columns: bounded, ordered, and no sample
// lost to the decimation or joined across a gap.
#include "ColumnDecimation.h"
#include "ScopeHistory.h"
#include "scope_test_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvik::scope_test {
namespace {

TEST(ScopeHistory, KeepsTheNewestUpToItsCapacity)
{
    ScopeHistory history(100);
    Fill(history, 0, 1000, AtRest(0, 0, ONE_G));
    ASSERT_EQ(history.Size(), 100U);
    EXPECT_EQ(history[0].k, 900U);
    EXPECT_EQ(history.Newest().k, 999U);
    for (size_t i = 1; i < history.Size(); ++i)
        EXPECT_EQ(history[i].k, history[i - 1].k + 1);
}

TEST(ScopeHistory, IgnoresASampleThatIsNotNewer)
{
    ScopeHistory history(10);
    history.Push({5, {1, 2, 3}, false});
    history.Push({5, {9, 9, 9}, false});
    history.Push({4, {9, 9, 9}, false});
    ASSERT_EQ(history.Size(), 1U);
    EXPECT_EQ(history.Newest().xyz[0], 1);
}

TEST(ScopeHistory, CapacityHoldsTheSpanAtTheRateAndADrainMore)
{
    // 800 Hz for 60 s, and a full FIFO's worth (32) and one beside.
    EXPECT_EQ(ScopeHistoryCapacity(60, 800), 48000U + 33U);
    EXPECT_EQ(ScopeHistoryCapacity(1, 0.09765625), 1U + 33U);
}

TEST(ScopeHistory, FindsTheFirstSampleAtOrAfterAK)
{
    ScopeHistory history(8);
    for (uint64_t k : {10, 11, 12, 20, 21, 22, 23, 24, 25, 26}) // two older ones fall out
        history.Push({k, {}, false});
    EXPECT_EQ(history.FirstAtOrAfter(0), 0U);
    EXPECT_EQ(history.FirstAtOrAfter(12.5), 1U); // k = 20, after 12
    EXPECT_EQ(history.FirstAtOrAfter(21), 2U);
    EXPECT_EQ(history.FirstAtOrAfter(27), history.Size());
}

TEST(ScopeHistory, MarksGoWithTheSamplesTheyStandAmong)
{
    ScopeHistory history(10);
    Fill(history, 0, 5, AtRest(0, 0, 0));
    history.Mark({5, "free_fall"});
    Fill(history, 5, 15, AtRest(0, 0, 0));
    ASSERT_EQ(history.Marks().size(), 1U); // oldest now 5
    history.Push({15, {}, false});
    EXPECT_TRUE(history.Marks().empty());
}

TEST(ColumnDecimation, EachColumnHoldsTheLowestAndHighestOfItsSamples)
{
    ScopeHistory history(1000);
    // 10 samples a column; one spike per column at a different place in it.
    Fill(history, 0, 100, [](uint64_t k) {
        const bool spike = k % 10 == (k / 10) % 10;
        return std::array<int16_t, 3>{static_cast<int16_t>(spike ? 300 : 0), static_cast<int16_t>(-(spike ? 300 : 0)),
                                      static_cast<int16_t>(k)};
    });
    std::vector<DecimatedColumn> columns;
    DecimateColumns(history, 0, 100, 10, columns);
    ASSERT_EQ(columns.size(), 10U);
    for (size_t c = 0; c < columns.size(); ++c) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(columns[c].any);
        EXPECT_EQ(columns[c].axes[0].high, 300);
        EXPECT_EQ(columns[c].axes[0].low, 0);
        EXPECT_EQ(columns[c].axes[1].low, -300);
        EXPECT_EQ(columns[c].axes[2].first, static_cast<int16_t>(10 * c));
        EXPECT_EQ(columns[c].axes[2].last, static_cast<int16_t>(10 * c + 9));
        EXPECT_EQ(columns[c].joinFrom, static_cast<int>(c) - 1);
    }
}

TEST(ColumnDecimation, SparseSamplesJoinAcrossEmptyColumnsButNotAcrossAGap)
{
    ScopeHistory history(100);
    Fill(history, 0, 3, AtRest(0, 0, 0));
    Fill(history, 5, 8, AtRest(0, 0, 0), true); // 3 and 4 lost
    std::vector<DecimatedColumn> columns;
    DecimateColumns(history, 0, 10, 100, columns); // 10 columns a sample
    EXPECT_TRUE(columns[0].any);
    EXPECT_FALSE(columns[5].any);
    EXPECT_EQ(columns[10].joinFrom, 0);
    EXPECT_EQ(columns[20].joinFrom, 10);
    EXPECT_EQ(columns[50].joinFrom, -1); // the first after the gap
    EXPECT_EQ(columns[60].joinFrom, 50);
}

TEST(ColumnDecimation, LeavesOutSamplesOutsideTheSpan)
{
    ScopeHistory history(100);
    Fill(history, 0, 50, [](uint64_t k) { return std::array<int16_t, 3>{static_cast<int16_t>(k), 0, 0}; });
    std::vector<DecimatedColumn> columns;
    DecimateColumns(history, 20, 30, 5, columns);
    EXPECT_EQ(columns.front().axes[0].low, 20);
    EXPECT_EQ(columns.back().axes[0].high, 29);
    EXPECT_EQ(columns.front().joinFrom, -1); // the sample before lies left of the span
}

} // namespace
} // namespace halvik::scope_test
