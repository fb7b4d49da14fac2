#include "SensorFormat.h"

namespace {

constexpr uint8_t POWER_CTL_MEASURE = 0x08;
constexpr uint8_t BW_RATE_CODE_MASK = 0x0F;
constexpr double MAX_DATA_RATE_HZ = 3200.0;
constexpr uint8_t DATA_FORMAT_FULL_RES = 0x08;
constexpr uint8_t DATA_FORMAT_JUSTIFY = 0x04;
constexpr uint8_t DATA_FORMAT_RANGE_MASK = 0x03;
constexpr int BASE_RESOLUTION_BITS = 10;
constexpr int SAMPLE_BITS = 16;
constexpr double COUNTS_PER_G = 256.0;

int RangeCode(int rangeG)
{
    int code = 0;
    while ((2 << code) < rangeG)
        ++code;
    return code;
}

} // namespace

bool IsMeasuring(uint8_t powerCtl)
{
    return (powerCtl & POWER_CTL_MEASURE) != 0;
}

double OutputDataRateHz(uint8_t bwRate)
{
    const int code = bwRate & BW_RATE_CODE_MASK;
    return MAX_DATA_RATE_HZ / static_cast<double>(1 << (BW_RATE_CODE_MASK - code));
}

int DataFormat::ResolutionBits() const
{
    return fullResolution ? BASE_RESOLUTION_BITS + RangeCode(rangeG) : BASE_RESOLUTION_BITS;
}

double DataFormat::CountsPerG() const
{
    return fullResolution ? COUNTS_PER_G : COUNTS_PER_G / (1 << RangeCode(rangeG));
}

int DataFormat::Count(int16_t sample) const
{
    if (!leftJustified)
        return sample;
    // An arithmetic shift keeps the sign; written as a division to be exact for negative samples.
    return static_cast<int>(sample) / (1 << (SAMPLE_BITS - ResolutionBits())) -
           ((sample < 0 && sample % (1 << (SAMPLE_BITS - ResolutionBits())) != 0) ? 1 : 0);
}

double DataFormat::ToG(int16_t sample) const
{
    return Count(sample) / CountsPerG();
}

DataFormat DecodeDataFormat(uint8_t dataFormat)
{
    DataFormat format;
    format.rangeG = 2 << (dataFormat & DATA_FORMAT_RANGE_MASK);
    format.fullResolution = (dataFormat & DATA_FORMAT_FULL_RES) != 0;
    format.leftJustified = (dataFormat & DATA_FORMAT_JUSTIFY) != 0;
    return format;
}
