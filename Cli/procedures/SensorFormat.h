// What the accelerometer's settings registers mean: measurement from POWER_CTL,
// output data rate from BW_RATE, range, resolution and justification from DATA_FORMAT.
#pragma once

#include <cstdint>

inline constexpr uint8_t EXPECTED_DEVID = 0xE5;

bool IsMeasuring(uint8_t powerCtl);

// 3200 Hz at rate code 15, halved by every lower code.
double OutputDataRateHz(uint8_t bwRate);

struct DataFormat
{
    int rangeG = 2; // 2, 4, 8 or 16
    bool fullResolution = false;
    bool leftJustified = false;

    // 10 bits, or 10 + range code in full resolution (13 bits at 16 g).
    int ResolutionBits() const;
    // 256 counts per g in full resolution; in 10-bit mode 256 at 2 g, halved for each wider range.
    double CountsPerG() const;
    // The count a sample stands for: left-justified samples shifted back (arithmetic).
    int Count(int16_t sample) const;
    double ToG(int16_t sample) const;
};

DataFormat DecodeDataFormat(uint8_t dataFormat);
