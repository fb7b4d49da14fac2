#include "WatchWriter.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {
constexpr char AXIS_NAMES[3][2] = {"x", "y", "z"};
} // namespace

double WatchWriter::Value(int16_t raw) const
{
    return units_.Value(raw);
}

std::string WatchWriter::ValueText(const std::optional<int16_t>& raw, const char* failed) const
{
    return raw ? units_.Text(*raw) : failed;
}

void WatchWriter::Header()
{
    const char* unit = units_.HeadingSuffix();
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
    case OutputFormat::Json:
        break;
    }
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
        nlohmann::ordered_json line;
        line["t_ms"] = sample.tMs;
        for (size_t axis = 0; axis < sample.axes.size(); ++axis) {
            const auto& raw = sample.axes[axis];
            if (!raw)
                line[AXIS_NAMES[axis]] = nullptr;
            else if (units_.Units() == WatchUnits::Raw)
                line[AXIS_NAMES[axis]] = *raw;
            else
                line[AXIS_NAMES[axis]] = Value(*raw);
        }
        out_ << line.dump() << "\n";
        break;
    }
    }
}
