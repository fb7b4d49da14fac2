// How watch writes its samples, in the chosen output format and units.
#pragma once

#include "OutputFormat.h"
#include "SampleUnits.h"
#include "SensorFormat.h"
#include "WatchSample.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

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
