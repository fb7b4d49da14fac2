// The samples of a time span reduced to one entry per pixel column: each axis's lowest,
// highest, first and last count in that column. Drawing that costs the same at any rate.
#pragma once

#include "ScopeHistory.h"

#include <array>
#include <cstdint>
#include <vector>

struct ColumnExtent
{
    int16_t low = 0;
    int16_t high = 0;
    int16_t first = 0;
    int16_t last = 0;
};

struct DecimatedColumn
{
    bool any = false;
    // The column holding the sample just before this column's first, when the two are joined by a
    // line (no gap between them, both in the span); -1 otherwise.
    int joinFrom = -1;
    std::array<ColumnExtent, 3> axes{};
};

// Samples with startK <= k < endK over `columns` equal columns, left to right.
void DecimateColumns(const ScopeHistory& history, double startK, double endK, int columns,
                     std::vector<DecimatedColumn>& out);
