/*
 * Writes samples to a stream as an aligned table, CSV rows or one JSON object per line. Header
 * comes first, then Sample once per measurement; both switch on the output format. Value and
 * ValueText do the conversion to the chosen units, so all formats show the same rounding.
 */
#include "WatchWriter.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace {
constexpr char AXIS_NAMES[3][2] = {"x", "y", "z"};
constexpr double G_DECIMALS_SCALE = 1000.0;
} // namespace

// Scales, rounds and scales back: 1.0037 g becomes 1003.7, then 1004, then 1.004.
double WatchWriter::Value(int16_t raw) const
{
    if (units_ == WatchUnits::Raw)
        return raw;
    return std::round(format_.ToG(raw) * G_DECIMALS_SCALE) / G_DECIMALS_SCALE;
}

// The caller picks the text for a failed read: "?" keeps the table's column visible, while an
// empty string leaves the CSV cell blank.
std::string WatchWriter::ValueText(const std::optional<int16_t>& raw, const char* failed) const
{
    if (!raw)
        return failed;
    char text[32];
    if (units_ == WatchUnits::Raw)
        (void)std::snprintf(text, sizeof text, "%d", static_cast<int>(*raw));
    else
        (void)std::snprintf(text, sizeof text, "%.3f", Value(*raw));
    return text;
}

void WatchWriter::Header()
{
    const char* unit = units_ == WatchUnits::G ? " (g)" : "";
    switch (outputFormat_) {
    case OutputFormat::Text: {
        char line[96];
        (void)std::snprintf(line, sizeof line, "%10s %10s %10s %10s", "t_ms", (std::string("x") + unit).c_str(),
                            (std::string("y") + unit).c_str(), (std::string("z") + unit).c_str());
        out_ << line << "\n";
        break;
    }
    case OutputFormat::Csv:
        out_ << "t_ms,x,y,z\n";
        break;
    // No header, because each JSON line names its own values.
    case OutputFormat::Json:
        break;
    }
    // Flushed here so that the header is out before the first sample; Sample leaves flushing to
    // its caller.
    out_.flush();
}

void WatchWriter::Sample(const WatchSample& sample)
{
    switch (outputFormat_) {
    case OutputFormat::Text: {
        char line[96];
        (void)std::snprintf(line, sizeof line, "%10lld %10s %10s %10s", static_cast<long long>(sample.tMs),
                            ValueText(sample.axes[0], "?").c_str(), ValueText(sample.axes[1], "?").c_str(),
                            ValueText(sample.axes[2], "?").c_str());
        out_ << line << "\n";
        break;
    }
    case OutputFormat::Csv:
        out_ << sample.tMs << "," << ValueText(sample.axes[0], "") << "," << ValueText(sample.axes[1], "") << ","
             << ValueText(sample.axes[2], "") << "\n";
        break;
    case OutputFormat::Json: {
        // The ordered type keeps insertion order, so t_ms stays ahead of the axes.
        nlohmann::ordered_json line;
        line["t_ms"] = sample.tMs;
        for (size_t axis = 0; axis < sample.axes.size(); ++axis) {
            const auto& raw = sample.axes[axis];
            // A failed axis is written as null, so every line has the same keys.
            if (!raw)
                line[AXIS_NAMES[axis]] = nullptr;
            else if (units_ == WatchUnits::Raw)
                line[AXIS_NAMES[axis]] = *raw;
            else
                line[AXIS_NAMES[axis]] = Value(*raw);
        }
        out_ << line.dump() << "\n";
        break;
    }
    }
}
