#include "CaptureOutput.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <string>

namespace {
constexpr double MS_DECIMALS_SCALE = 1000.0;
} // namespace

void CaptureWriter::Header()
{
    const std::string unit = units_.HeadingSuffix();
    switch (format_) {
    case OutputFormat::Text: {
        char line[128];
        (void)std::snprintf(line, sizeof line, "%10s %12s %10s %10s %10s", "k", "t_ms", ("x" + unit).c_str(),
                            ("y" + unit).c_str(), ("z" + unit).c_str());
        out_ << line << "\n";
        break;
    }
    case OutputFormat::Csv:
        out_ << "k,t_ms,x,y,z\n";
        break;
    case OutputFormat::Json:
        break;
    }
    out_.flush();
}

void CaptureWriter::Sample(const CapturedSample& sample)
{
    const double tMs = TimeMs(sample.k);
    char time[32];
    (void)std::snprintf(time, sizeof time, "%.3f", tMs);
    switch (format_) {
    case OutputFormat::Text: {
        char line[128];
        (void)std::snprintf(line, sizeof line, "%10llu %12s %10s %10s %10s", static_cast<unsigned long long>(sample.k),
                            time, units_.Text(sample.x).c_str(), units_.Text(sample.y).c_str(),
                            units_.Text(sample.z).c_str());
        out_ << line << "\n";
        break;
    }
    case OutputFormat::Csv:
        out_ << sample.k << "," << time << "," << units_.Text(sample.x) << "," << units_.Text(sample.y) << ","
             << units_.Text(sample.z) << "\n";
        break;
    case OutputFormat::Json: {
        nlohmann::ordered_json line;
        line["k"] = sample.k;
        line["t_ms"] = std::round(tMs * MS_DECIMALS_SCALE) / MS_DECIMALS_SCALE;
        const int16_t axes[] = {sample.x, sample.y, sample.z};
        const char* names[] = {"x", "y", "z"};
        for (size_t axis = 0; axis < 3; ++axis) {
            if (units_.Units() == WatchUnits::Raw)
                line[names[axis]] = axes[axis];
            else
                line[names[axis]] = units_.Value(axes[axis]);
        }
        out_ << line.dump() << "\n";
        break;
    }
    }
}
