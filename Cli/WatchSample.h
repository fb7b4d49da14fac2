// One sample of the three axes, and how watch writes it.
#pragma once

#include "Console.h"
#include "SampleUnits.h"
#include "SensorFormat.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

struct WatchSample
{
    int64_t tMs = 0;
    std::array<std::optional<int16_t>, 3> axes; // X, Y, Z; empty where the read failed
};

class WatchWriter
{
public:
    // `format` is used only for g; raw samples are written as the library returns them.
    WatchWriter(std::ostream& out, OutputFormat outputFormat, WatchUnits units, DataFormat format)
        : out_(out), outputFormat_(outputFormat), units_(units, format)
    {
    }

    void Header();
    // Buffered: the caller flushes, at least before each wait.
    void Sample(const WatchSample& sample);

    // A sample's value in the chosen units: the raw count, or g rounded to three decimals.
    double Value(int16_t raw) const;

private:
    std::string ValueText(const std::optional<int16_t>& raw, const char* failed) const;

    std::ostream& out_;
    OutputFormat outputFormat_;
    SampleUnits units_;
};
