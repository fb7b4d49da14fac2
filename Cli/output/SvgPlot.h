// The three axes over time as an SVG line chart: axes with units, a legend, and one
// polyline point per successful read. Plain SVG text, no plotting library.
#pragma once

#include "PlotPoint.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// `value` turns a raw sample into the plotted unit, named by `unitLabel` ("g", "counts").
void WriteSvgPlot(std::ostream& out, const std::vector<PlotPoint>& samples,
                  const std::function<double(int16_t)>& value, const std::string& unitLabel);
