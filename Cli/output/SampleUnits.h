// A sample in the units a command was asked for: the raw count as the library returns
// it, or g by DATA_FORMAT, rounded to three decimals.
#pragma once

#include "SensorFormat.h"

#include <cstdint>
#include <string>

enum class WatchUnits { Raw, G };

class SampleUnits
{
public:
    // `format` is used only for g.
    SampleUnits(WatchUnits units, DataFormat format) : units_(units), format_(format) {}

    WatchUnits Units() const { return units_; }
    double Value(int16_t raw) const;
    // "-12", or "0.996" in g.
    std::string Text(int16_t raw) const;
    // " (g)" for column headings, or nothing.
    const char* HeadingSuffix() const { return units_ == WatchUnits::G ? " (g)" : ""; }
    // What a plot's value axis is labelled.
    const char* PlotLabel() const { return units_ == WatchUnits::G ? "g" : "counts"; }

private:
    WatchUnits units_;
    DataFormat format_;
};
