// One frame of the scope as drawing steps: the plot area with the three traces (a min-max
// line per pixel column, no line across a gap), the value axis with grid rows and labels,
// the time axis in seconds before now, the legend, the event marks and the status line.
#pragma once

#include "ColumnDecimation.h"
#include "FramePrimitives.h"
#include "SampleUnits.h"
#include "ScopeHistory.h"
#include "SensorFormat.h"

#include <string>
#include <vector>

struct ScopeView
{
    // The right edge, in samples since the scope's start: the newest sample's k + 1 when live.
    double endK = 0;
    double spanS = 10;
    double rateHz = 100;
    SampleUnit units = SampleUnit::G;
    DataFormat format;
    // The value axis fitted to the visible data, rather than the device's range.
    bool fitToData = false;
};

// Rough metrics of the window's font, so text never crowds the plot.
inline constexpr int SCOPE_TEXT_HEIGHT = 14;
inline constexpr int SCOPE_CHAR_WIDTH = 7;

class ScopeFrameLayout
{
public:
    // `frame` is cleared and filled; its storage is kept from frame to frame.
    void LayOut(const ScopeHistory& history, const ScopeView& view, const std::string& status, int width,
                int height, ScopeFrame& frame);

private:
    std::vector<DecimatedColumn> columns_;
};

// The value axis's span when it shows the device's range: +/-range in g, or the counts the
// data format can give.
double DeviceRangeValue(const ScopeView& view);
