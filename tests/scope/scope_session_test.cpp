// What the keys do to the shared session: Space freezes the view while the drains go on,
// `s` saves the visible span under the wall clock's name, `a` fits the value axis.
#include "ScopeSession.h"
#include "scope_test_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace halvik::scope_test {
namespace {

using ::testing::HasSubstr;

class FixedClock : public WallClock
{
public:
    LocalTime Now() override { return {2027, 1, 2, 3, 4, 5}; }
};

std::vector<ScopeSample> Samples(uint64_t first, uint64_t last, int16_t z)
{
    std::vector<ScopeSample> samples;
    for (uint64_t k = first; k < last; ++k)
        samples.push_back({k, {0, 0, z}, false});
    return samples;
}

class ScopeSessionTest : public ::testing::Test
{
protected:
    ScopeSessionTest() : session_(Settings()) {}
    static ScopeSettings Settings()
    {
        ScopeSettings settings;
        settings.rateHz = 100;
        settings.spanS = 2;
        settings.format = FullResolution2G();
        settings.drainPeriodMs = 100;
        return settings;
    }
    // The Z trace's newest column, and its row there.
    int NewestZColumn(double nowMs, int* row = nullptr)
    {
        session_.LayOut(layout_, 640, 360, nowMs, frame_);
        int column = -1;
        for (const FrameLine& line : frame_.lines) {
            if (line.colour == AXIS_COLOURS[2] && line.x0 > column) {
                column = line.x0;
                if (row != nullptr)
                    *row = line.y0;
            }
        }
        return column;
    }
    int ZRowAtRight(double nowMs)
    {
        int row = -1;
        NewestZColumn(nowMs, &row);
        return row;
    }

    ScopeSession session_;
    ScopeFrameLayout layout_;
    ScopeFrame frame_;
};

TEST_F(ScopeSessionTest, FreezingKeepsTheViewWhileSamplesComeAndSpaceAgainIsNow)
{
    session_.Add(Samples(0, 300, ONE_G), 3000);
    const int oneG = ZRowAtRight(3000);
    session_.ToggleFreeze(3000);
    session_.Add(Samples(300, 600, -ONE_G), 6000);
    EXPECT_EQ(ZRowAtRight(6000), oneG);
    EXPECT_THAT(session_.StatusText(), HasSubstr("frozen"));
    EXPECT_THAT(session_.StatusText(), HasSubstr("600 samples"));
    session_.ToggleFreeze(6000);
    EXPECT_GT(ZRowAtRight(6000), oneG); // now at -1 g
    EXPECT_EQ(session_.Snapshot().Newest().k, 599u);
}

TEST_F(ScopeSessionTest, TheViewRunsOnBetweenDrainsByAtMostOnePeriod)
{
    session_.Add(Samples(0, 300, ONE_G), 3000);
    // 200 samples in view over 560 columns: 2.8 columns a sample. 50 ms after the drain the
    // newest sample ends 5 samples left of the right edge.
    const int soon = NewestZColumn(3050);
    EXPECT_NEAR(frame_.plot.right - 1 - soon, (5 + 1) * 2.8, 2);
    // Long after it, no further than a drain period (10 samples).
    const int late = NewestZColumn(9000);
    EXPECT_NEAR(frame_.plot.right - 1 - late, (10 + 1) * 2.8, 2);
}

TEST_F(ScopeSessionTest, SavingWritesTheFrozenSpanUnderTheClocksName)
{
    session_.Add(Samples(0, 300, ONE_G), 3000);
    session_.ToggleFreeze(3000);
    session_.Add(Samples(300, 600, -ONE_G), 6000);
    FixedClock clock;
    std::vector<std::string> asked;
    session_.Save(clock, [&](const std::string& path) {
        asked.push_back(path);
        return path == "gsensor-scope-20270102-030405.csv"; // an earlier save of that second
    }, 6000);
    const std::string stem = "gsensor-scope-20270102-030405-2";
    EXPECT_THAT(session_.StatusText(), HasSubstr("saved " + stem + ".csv and .svg"));
    std::ifstream csv(stem + ".csv");
    std::vector<std::string> lines;
    for (std::string line; std::getline(csv, line);)
        lines.push_back(line);
    // The 2 s before the freeze: k 100 to 299, all at 1 g.
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines[1], "100,1000.000,0.000,0.000,1.000");
    EXPECT_EQ(lines[200], "299,2990.000,0.000,0.000,1.000");
    csv.close();
    EXPECT_TRUE(std::ifstream(stem + ".svg").good());
    (void)std::remove((stem + ".csv").c_str());
    (void)std::remove((stem + ".svg").c_str());
}

TEST_F(ScopeSessionTest, FitToggles)
{
    session_.Add(Samples(0, 300, ONE_G / 2), 3000);
    session_.LayOut(layout_, 640, 360, 3000, frame_);
    const std::vector<FrameGridRow> device = frame_.gridRows;
    session_.ToggleFit();
    session_.LayOut(layout_, 640, 360, 3000, frame_);
    EXPECT_NE(frame_.gridRows.front().value, device.front().value);
    EXPECT_GE(frame_.gridRows.front().value, -0.1);
    session_.ToggleFit();
    session_.LayOut(layout_, 640, 360, 3000, frame_);
    EXPECT_EQ(frame_.gridRows.front().value, device.front().value);
}

} // namespace
} // namespace halvik::scope_test
