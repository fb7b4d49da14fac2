#include "SelfTestLimits.h"

#include "NearestWhole.h"
#include "UsageError.h"

#include <cstdint>
#include <string>

namespace {

constexpr int REFERENCE_MV = 2500;
constexpr int SCALED_MV = 3300;
constexpr int LOWEST_MV = 2000;
constexpr int HIGHEST_MV = 3600;
constexpr int PERCENT = 100;

struct AxisBand
{
    ChangeLimits atReference;
    int percentAtScaled; // the limits at 3.3 V in percent of those at 2.5 V
};

constexpr AxisBand BANDS[] = {
    {{50, 540}, 177},
    {{-540, -50}, 177},
    {{75, 875}, 147},
};

int Scaled(int limit, const AxisBand& band, int supplyMillivolts)
{
    // limit * (1 + (percent / 100 - 1) * (V - 2.5) / 0.8), in whole numbers.
    const int64_t span = int64_t{PERCENT} * (SCALED_MV - REFERENCE_MV);
    const int64_t factor = span + int64_t{band.percentAtScaled - PERCENT} * (supplyMillivolts - REFERENCE_MV);
    return static_cast<int>(NearestWhole({limit * factor, span}));
}

} // namespace

int ParseSupplyArgument(std::string_view text)
{
    const auto refuse = [&] {
        return UsageError("--supply '" + std::string(text) +
                          "': give the supply voltage in volts, 2.0 to 3.6, to the millivolt at most (3.3)");
    };
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.size() != 1 || fraction.size() > 3 || (point != std::string_view::npos && fraction.empty()) ||
        text.find_first_not_of("0123456789.") != std::string_view::npos || fraction.find('.') != std::string_view::npos)
        throw refuse();
    int millivolts = (whole[0] - '0') * 1000;
    int weight = 100;
    for (char digit : fraction) {
        millivolts += (digit - '0') * weight;
        weight /= 10;
    }
    if (millivolts < LOWEST_MV || millivolts > HIGHEST_MV)
        throw refuse();
    return millivolts;
}

std::array<ChangeLimits, 3> SelfTestLimitsAt(int supplyMillivolts)
{
    std::array<ChangeLimits, 3> limits{};
    for (size_t axis = 0; axis < limits.size(); ++axis) {
        const AxisBand& band = BANDS[axis];
        limits[axis] = {Scaled(band.atReference.min, band, supplyMillivolts),
                        Scaled(band.atReference.max, band, supplyMillivolts)};
    }
    return limits;
}
