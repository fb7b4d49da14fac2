// The three axes over time as an SVG line chart: axes with units, a legend, and one
// polyline point per successful read. Plain SVG text, no plotting library.
#pragma once

#include "PlotPoint.h"

#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A moment named on the plot with a vertical line, e.g. an event.
struct PlotMark
{
    double tMs = 0;
    std::string label; // plain text, no markup
};

struct SvgPlotExtras
{
    // The time axis spans this range (ms) rather than 0 to the last sample.
    std::optional<std::pair<double, double>> timeRangeMs;
    std::vector<PlotMark> marks;
};

// `value` turns a raw sample into the plotted unit, named by `unitLabel` ("g", "counts").
void WriteSvgPlot(std::ostream& out, const std::vector<PlotPoint>& samples,
                  const std::function<double(int16_t)>& value, const std::string& unitLabel);
void WriteSvgPlot(std::ostream& out, const std::vector<PlotPoint>& samples,
                  const std::function<double(int16_t)>& value, const std::string& unitLabel,
                  const SvgPlotExtras& extras);
