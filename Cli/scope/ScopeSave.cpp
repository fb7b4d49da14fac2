#include "ScopeSave.h"

#include "CaptureOutput.h"
#include "SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace {

double TimeMs(uint64_t k, double rateHz)
{
    return static_cast<double>(k) * 1000.0 / rateHz;
}

template <typename Visit>
void ForEachInSpan(const ScopeHistory& history, const ScopeSpan& span, Visit visit)
{
    for (size_t i = history.FirstAtOrAfter(span.startK); i < history.Size(); ++i) {
        if (static_cast<double>(history[i].k) >= span.endK)
            break;
        visit(history[i]);
    }
}

} // namespace

void WriteScopeCsv(std::ostream& out, const ScopeHistory& history, const ScopeSpan& span, const SampleUnits& units)
{
    CaptureWriter writer(out, OutputFormat::Csv, units, span.rateHz);
    writer.Header();
    ForEachInSpan(history, span, [&](const ScopeSample& sample) {
        writer.Sample({sample.k, sample.xyz[0], sample.xyz[1], sample.xyz[2]});
    });
}

void WriteScopeSvg(std::ostream& out, const ScopeHistory& history, const ScopeSpan& span, const SampleUnits& units)
{
    std::vector<PlotPoint> points;
    bool first = true;
    ForEachInSpan(history, span, [&](const ScopeSample& sample) {
        // A point with no axis breaks each line, so a gap is not bridged.
        if (sample.afterGap && !first)
            points.emplace_back();
        first = false;
        PlotPoint point;
        point.tMs = static_cast<int64_t>(std::floor(TimeMs(sample.k, span.rateHz)));
        point.axes = {sample.xyz[0], sample.xyz[1], sample.xyz[2]};
        points.push_back(point);
    });
    SvgPlotExtras extras;
    extras.timeRangeMs = {{std::max(0.0, span.startK) * 1000.0 / span.rateHz, span.endK * 1000.0 / span.rateHz}};
    for (const ScopeMark& mark : history.Marks()) {
        const auto k = static_cast<double>(mark.k);
        if (k >= span.startK && k <= span.endK)
            extras.marks.push_back({TimeMs(mark.k, span.rateHz), mark.name});
    }
    WriteSvgPlot(out, points, [&](int16_t raw) { return units.Value(raw); }, units.PlotLabel(), extras);
}

std::optional<std::string> SaveScopeSpan(const std::string& stem, const ScopeHistory& history,
                                         const ScopeSpan& span, const SampleUnits& units)
{
    using Writer = void (*)(std::ostream&, const ScopeHistory&, const ScopeSpan&, const SampleUnits&);
    const struct
    {
        const char* extension;
        Writer write;
    } files[] = {{".csv", WriteScopeCsv}, {".svg", WriteScopeSvg}};
    for (const auto& entry : files) {
        const std::string path = stem + entry.extension;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
            return "'" + path + "' cannot be created";
        entry.write(file, history, span, units);
        if (!file.flush())
            return "writing '" + path + "' failed";
    }
    return std::nullopt;
}
