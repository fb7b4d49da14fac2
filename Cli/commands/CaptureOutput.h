// How capture writes its samples: index k, time on the device's clock, x, y and z, in text,
// CSV or JSON lines, raw or in g as watch writes them.
#pragma once

#include "FifoCapture.h"
#include "OutputFormat.h"
#include "SampleUnits.h"

#include <ostream>

class CaptureWriter
{
public:
    CaptureWriter(std::ostream& out, OutputFormat format, SampleUnits units, double rateHz)
        : out_(out), format_(format), units_(units), rateHz_(rateHz)
    {
    }

    void Header();
    // Buffered: the caller flushes.
    void Sample(const CapturedSample& sample);

    // k / rate: the sample's time in ms since the first.
    double TimeMs(uint64_t k) const { return static_cast<double>(k) * 1000.0 / rateHz_; }

private:
    std::ostream& out_;
    OutputFormat format_;
    SampleUnits units_;
    double rateHz_;
};
