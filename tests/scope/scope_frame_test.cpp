// The frame as pixels: the layout's drawing steps rasterised into a memory bitmap, read back
// the way a user's eye would read the window.
#include "PixelCanvas.h"
#include "ScopeFrameLayout.h"
#include "scope_test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace halvik::scope_test {
namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 360;

class RenderedFrame
{
public:
    RenderedFrame(const ScopeHistory& history, const ScopeView& view, int width = WIDTH, int height = HEIGHT)
        : pixels_(static_cast<size_t>(width) * static_cast<size_t>(height)), canvas_(pixels_.data(), width, height)
    {
        ScopeFrameLayout layout;
        layout.LayOut(history, view, "status", width, height, frame_);
        RasteriseFrame(frame_, canvas_);
    }

    const ScopeFrame& Frame() const { return frame_; }
    const FrameRect& Plot() const { return frame_.plot; }
    bool Is(int x, int y, PlotColour colour) const { return canvas_.At(x, y) == PackedColour(colour); }

    // The rows of the plot area where column x has the colour.
    std::vector<int> RowsOf(int x, PlotColour colour) const
    {
        std::vector<int> rows;
        for (int y = Plot().top; y < Plot().bottom; ++y)
            if (Is(x, y, colour))
                rows.push_back(y);
        return rows;
    }

    size_t CountInPlot(PlotColour colour) const
    {
        size_t count = 0;
        for (int x = Plot().left; x < Plot().right; ++x)
            count += RowsOf(x, colour).size();
        return count;
    }

    int GridRow(double value) const
    {
        for (const FrameGridRow& row : frame_.gridRows)
            if (std::abs(row.value - value) < 1e-9)
                return row.y;
        ADD_FAILURE() << "no grid row at " << value;
        return -1;
    }

    bool HasText(const std::string& text) const
    {
        return std::any_of(frame_.texts.begin(), frame_.texts.end(),
                           [&](const FrameText& item) { return item.text == text; });
    }

    // Each trace pixel of the plot area, as (x, y, axis).
    std::set<std::tuple<int, int, size_t>> TracePixels() const
    {
        std::set<std::tuple<int, int, size_t>> found;
        for (int x = Plot().left; x < Plot().right; ++x)
            for (int y = Plot().top; y < Plot().bottom; ++y)
                for (size_t axis = 0; axis < 3; ++axis)
                    if (Is(x, y, AXIS_COLOURS[axis]))
                        found.insert({x, y, axis});
        return found;
    }

private:
    std::vector<uint32_t> pixels_;
    PixelCanvas canvas_;
    ScopeFrame frame_;
};

ScopeView LiveView(const ScopeHistory& history, double rateHz, double spanS)
{
    ScopeView view;
    view.endK = history.Empty() ? 0 : static_cast<double>(history.Newest().k + 1);
    view.rateHz = rateHz;
    view.spanS = spanS;
    view.format = FullResolution2G();
    return view;
}

TEST(ScopeFrame, DrawsAllThreeTracesInThePlotArea)
{
    ScopeHistory history(ScopeHistoryCapacity(10, 100));
    Fill(history, 0, 1000, Tilting(100, 5));
    const RenderedFrame frame(history, LiveView(history, 100, 10));
    for (size_t axis = 0; axis < 3; ++axis)
        EXPECT_GT(frame.CountInPlot(AXIS_COLOURS[axis]), 100U) << AXIS_LABELS[axis];
}

TEST(ScopeFrame, ADeviceAtRestLiesOnItsGridRows)
{
    ScopeHistory history(ScopeHistoryCapacity(10, 100));
    Fill(history, 0, 1000, AtRest(0, 0, ONE_G));
    const RenderedFrame frame(history, LiveView(history, 100, 10));
    const int oneG = frame.GridRow(1.0);
    const int zero = frame.GridRow(0.0);
    ASSERT_GT(zero, oneG);
    EXPECT_EQ(frame.GridRow(2.0), frame.Plot().top);
    EXPECT_EQ(frame.GridRow(-2.0), frame.Plot().bottom - 1);
    // Every column of the span: Z only on the 1 g row; X and Y (Y drawn over X) only on the 0 row.
    for (int x = frame.Plot().left; x < frame.Plot().right; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(frame.RowsOf(x, AXIS_COLOURS[2]), std::vector<int>{oneG});
        EXPECT_EQ(frame.RowsOf(x, AXIS_COLOURS[1]), std::vector<int>{zero});
        EXPECT_TRUE(frame.RowsOf(x, AXIS_COLOURS[0]).empty());
    }
}

TEST(ScopeFrame, XAloneAtRestLiesOnTheZeroRow)
{
    ScopeHistory history(ScopeHistoryCapacity(10, 100));
    Fill(history, 0, 1000, AtRest(0, ONE_G, -ONE_G));
    const RenderedFrame frame(history, LiveView(history, 100, 10));
    for (int x = frame.Plot().left; x < frame.Plot().right; ++x) {
        EXPECT_EQ(frame.RowsOf(x, AXIS_COLOURS[0]), std::vector<int>{frame.GridRow(0.0)});
        EXPECT_EQ(frame.RowsOf(x, AXIS_COLOURS[1]), std::vector<int>{frame.GridRow(1.0)});
        EXPECT_EQ(frame.RowsOf(x, AXIS_COLOURS[2]), std::vector<int>{frame.GridRow(-1.0)});
    }
}

TEST(ScopeFrame, ABurstShowsAsTheMinMaxLineOfItsColumn)
{
    // 800 Hz over 10 s into about 560 columns: some 14 samples a column, one of them +1.5 g and
    // one -1.5 g on Z, the rest at 1 g.
    ScopeHistory history(ScopeHistoryCapacity(10, 800));
    const uint64_t burst = 4000;
    Fill(history, 0, 8000, [&](uint64_t k) {
        const int16_t z = k == burst ? ONE_G * 3 / 2 : k == burst + 1 ? -ONE_G * 3 / 2 : ONE_G;
        return std::array<int16_t, 3>{0, 0, z};
    });
    const RenderedFrame frame(history, LiveView(history, 800, 10));
    const FrameRect& plot = frame.Plot();
    const int column = plot.left + static_cast<int>(burst * plot.Width() / 8000);
    const std::vector<int> rows = frame.RowsOf(column, AXIS_COLOURS[2]);
    ASSERT_FALSE(rows.empty());
    // From -1.5 g to +1.5 g without a hole (the rows of 0 and 1 g are drawn over by Y or by Z itself).
    const int top = rows.front();
    const int bottom = rows.back();
    EXPECT_NEAR(top, frame.GridRow(1.0) - (frame.GridRow(1.0) - frame.GridRow(2.0)) / 2, 1);
    EXPECT_NEAR(bottom, frame.GridRow(-1.0) + (frame.GridRow(-2.0) - frame.GridRow(-1.0)) / 2, 1);
    for (int y = top; y <= bottom; ++y)
        EXPECT_TRUE(frame.Is(column, y, AXIS_COLOURS[2]) || frame.Is(column, y, AXIS_COLOURS[1])) << y;
    // Columns two away show Z flat at 1 g.
    EXPECT_EQ(frame.RowsOf(column - 2, AXIS_COLOURS[2]), std::vector<int>{frame.GridRow(1.0)});
    EXPECT_EQ(frame.RowsOf(column + 2, AXIS_COLOURS[2]), std::vector<int>{frame.GridRow(1.0)});
}

TEST(ScopeFrame, NoLineIsDrawnAcrossAGap)
{
    // 2 Hz: many columns between samples, so the lines between them are what is drawn. A bus
    // failure leaves out k = 8 to 11; the stream resumes at another level.
    ScopeHistory history(ScopeHistoryCapacity(10, 2));
    Fill(history, 0, 8, AtRest(0, 0, ONE_G));
    Fill(history, 12, 20, AtRest(0, 0, -ONE_G), true);
    const RenderedFrame frame(history, LiveView(history, 2, 10));
    const FrameRect& plot = frame.Plot();
    const auto columnOf = [&](double k) { return plot.left + static_cast<int>(k * plot.Width() / 20); };
    // Between samples 6 and 7, joined: Z at 1 g on every column.
    for (int x = columnOf(6); x <= columnOf(7); ++x)
        EXPECT_EQ(frame.RowsOf(x, AXIS_COLOURS[2]), std::vector<int>{frame.GridRow(1.0)}) << x;
    // Strictly between 7 and 12: no trace of any axis.
    for (int x = columnOf(7) + 1; x < columnOf(12); ++x)
        for (size_t axis = 0; axis < 3; ++axis)
            EXPECT_TRUE(frame.RowsOf(x, AXIS_COLOURS[axis]).empty()) << x << " " << AXIS_LABELS[axis];
    // After the gap, joined again, at -1 g.
    for (int x = columnOf(12); x <= columnOf(19); ++x)
        EXPECT_EQ(frame.RowsOf(x, AXIS_COLOURS[2]), std::vector<int>{frame.GridRow(-1.0)}) << x;
}

TEST(ScopeFrame, TwoFramesOfATiltingDeviceDiffer)
{
    ScopeHistory history(ScopeHistoryCapacity(10, 100));
    Fill(history, 0, 1000, Tilting(100, 7));
    const RenderedFrame before(history, LiveView(history, 100, 10));
    Fill(history, 1000, 1030, Tilting(100, 7)); // one drain later
    const RenderedFrame after(history, LiveView(history, 100, 10));
    const auto a = before.TracePixels();
    const auto b = after.TracePixels();
    EXPECT_FALSE(a.empty());
    EXPECT_NE(a, b);
}

TEST(ScopeFrame, ScrollsLeftAsSamplesCome)
{
    // One step in the stream moves what was at the right edge to the left by that many columns.
    ScopeHistory history(ScopeHistoryCapacity(10, 64));
    Fill(history, 0, 640, AtRest(0, 0, ONE_G));
    history.Push({640, {0, 0, ONE_G * 2}, false});
    Fill(history, 641, 700, AtRest(0, 0, ONE_G));
    const RenderedFrame early(history, LiveView(history, 64, 10));
    Fill(history, 700, 760, AtRest(0, 0, ONE_G));
    const RenderedFrame late(history, LiveView(history, 64, 10));
    const auto spikeColumn = [](const RenderedFrame& frame) {
        for (int x = frame.Plot().left; x < frame.Plot().right; ++x)
            if (frame.Is(x, frame.Plot().top, AXIS_COLOURS[2]))
                return x;
        return -1;
    };
    const int spikeEarly = spikeColumn(early);
    ASSERT_GE(spikeEarly, 0);
    EXPECT_NEAR(spikeEarly - spikeColumn(late), 60.0 * early.Plot().Width() / 640, 1);
}

TEST(ScopeFrame, FittingSpansTheVisibleData)
{
    ScopeHistory history(ScopeHistoryCapacity(10, 100));
    Fill(history, 0, 1000, [](uint64_t k) {
        return std::array<int16_t, 3>{0, static_cast<int16_t>(k % 2 == 0 ? 20 : 30), ONE_G};
    });
    ScopeView view = LiveView(history, 100, 10);
    view.fitToData = true;
    const RenderedFrame frame(history, view);
    ASSERT_FALSE(frame.Frame().gridRows.empty());
    EXPECT_LT(frame.Frame().gridRows.front().value, 0.0 + 0.2);
    EXPECT_GE(frame.Frame().gridRows.front().value, 0.0 - 0.06);
    EXPECT_GT(frame.Frame().gridRows.back().value, 1.0 - 0.2);
    EXPECT_LE(frame.Frame().gridRows.back().value, 1.0 + 0.06);
    // Z near the top and X near the bottom, not in the middle third as with the device's range.
    const int zRow = frame.RowsOf(frame.Plot().left + 10, AXIS_COLOURS[2]).front();
    EXPECT_LT(zRow - frame.Plot().top, frame.Plot().Height() / 10);
}

TEST(ScopeFrame, CountsSpanTheDataFormatsRange)
{
    ScopeHistory history(ScopeHistoryCapacity(10, 100));
    Fill(history, 0, 1000, AtRest(0, 0, 128));
    ScopeView view = LiveView(history, 100, 10);
    view.units = SampleUnit::Raw;
    view.format = DecodeDataFormat(0x01); // 10 bits at +/-4 g: +/-512 counts
    const RenderedFrame frame(history, view);
    // Labelled every 500 counts, the axis's ends 12 counts beyond.
    EXPECT_NEAR(frame.GridRow(500), frame.Plot().top, 4);
    EXPECT_NEAR(frame.GridRow(-500), frame.Plot().bottom - 1, 4);
    EXPECT_EQ(frame.RowsOf(frame.Plot().left, AXIS_COLOURS[2]).front(),
              frame.GridRow(0) - (frame.GridRow(0) - frame.GridRow(500)) * 128 / 500);
    EXPECT_TRUE(frame.HasText("acceleration (counts)"));
}

TEST(ScopeFrame, AnEventIsAVerticalLineWithItsName)
{
    ScopeHistory history(ScopeHistoryCapacity(10, 100));
    Fill(history, 0, 500, AtRest(0, 0, ONE_G));
    history.Mark({500, "free_fall"});
    Fill(history, 500, 1000, AtRest(0, 0, ONE_G));
    const RenderedFrame frame(history, LiveView(history, 100, 10));
    const int x = frame.Plot().left + frame.Plot().Width() / 2;
    // The whole height, but where a trace crosses it.
    const size_t markRows = frame.RowsOf(x, PLOT_MARK).size();
    EXPECT_GE(markRows, static_cast<size_t>(frame.Plot().Height() - 2));
    const auto name = std::find_if(frame.Frame().texts.begin(), frame.Frame().texts.end(),
                                   [](const FrameText& text) { return text.text == "free_fall"; });
    ASSERT_NE(name, frame.Frame().texts.end());
    EXPECT_NEAR(name->x, x, 4);
}

TEST(ScopeFrame, LabelsTheAxesAndTheLegend)
{
    ScopeHistory history(ScopeHistoryCapacity(10, 100));
    Fill(history, 0, 1000, AtRest(0, 0, ONE_G));
    const RenderedFrame frame(history, LiveView(history, 100, 10));
    for (const char* text : {"-2", "-1", "0", "1", "2", "-10 s", "-4 s", "0 s", "X", "Y", "Z", "status",
                             "acceleration (g)"})
        EXPECT_TRUE(frame.HasText(text)) << text;
    // The legend's swatches are outside the plot area, in the axes' colours.
    for (size_t axis = 0; axis < 3; ++axis) {
        const auto swatch = std::find_if(frame.Frame().fills.begin(), frame.Frame().fills.end(),
                                         [&](const FrameFill& fill) { return fill.colour == AXIS_COLOURS[axis]; });
        ASSERT_NE(swatch, frame.Frame().fills.end());
        EXPECT_LT(swatch->rect.bottom, frame.Plot().top);
    }
}

TEST(ScopeFrame, AnEmptyHistoryAndTheSmallestWindowDrawOnlyTheAxes)
{
    const ScopeHistory history(10);
    ScopeView view;
    view.format = FullResolution2G();
    const RenderedFrame frame(history, view, 640, 360);
    EXPECT_TRUE(frame.TracePixels().empty());
    EXPECT_FALSE(frame.Frame().gridRows.empty());
    // Too small to hold a plot still lays out without drawing outside the bitmap.
    const RenderedFrame tiny(history, view, 20, 10);
    EXPECT_GE(tiny.Plot().Width(), 1);
}

} // namespace
} // namespace halvik::scope_test
