// A value axis widened to round tick steps, so its labels read well.
#pragma once

struct PlotRange
{
    double low = 0;
    double high = 1;
    double step = 1; // between ticks

    // Ticks from low to high, both included, less one.
    int Steps() const;
};

// About `ticks` steps of 1, 2 or 5 times a power of ten; an empty range is widened by 1 each way.
PlotRange NiceRange(double low, double high, int ticks = 5);
