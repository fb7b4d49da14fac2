#include "PlotScale.h"

#include <cmath>
#include <initializer_list>

int PlotRange::Steps() const
{
    return static_cast<int>(std::lround((high - low) / step));
}

PlotRange NiceRange(double low, double high, int ticks)
{
    if (!(high > low)) {
        low -= 1;
        high += 1;
    }
    const double rough = (high - low) / ticks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = magnitude;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * magnitude;
        if (step >= rough)
            break;
    }
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}
