#include "SensorFormat.h"

#include "RegisterFields.h"

#include <string>

namespace {

constexpr int BASE_RESOLUTION_BITS = 10;
constexpr int SAMPLE_BITS = 16;
constexpr double COUNTS_PER_G = 256.0;
constexpr double NANO = 1e9;

const FieldInfo& Field(const char* name)
{
    return *FindField(name);
}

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
    static const FieldInfo& measure = Field("measure");
    return measure.Code(powerCtl) != 0;
}

double OutputDataRateHz(uint8_t bwRate)
{
    static const FieldInfo& rate = Field("rate");
    return static_cast<double>(rate.choices.nanoValues[rate.Code(bwRate)]) / NANO;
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
    static const FieldInfo& range = Field("range");
    static const FieldInfo& fullResolution = Field("full_res");
    static const FieldInfo& justify = Field("justify");
    DataFormat format;
    // The range's word is its number of g: "2g" to "16g".
    format.rangeG = std::stoi(std::string(range.words.words[range.Code(dataFormat)]));
    format.fullResolution = fullResolution.Code(dataFormat) != 0;
    format.leftJustified = justify.Code(dataFormat) != 0;
    return format;
}
