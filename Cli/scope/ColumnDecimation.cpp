/*
 * Walks the history once from the first sample at or after startK and folds each sample into its
 * column's entry. A column's first sample sets all four values and the join; later ones widen low
 * and high and replace last. Stopping at the first k past the span relies on samples standing in
 * rising k.
 */
#include "ColumnDecimation.h"

#include <algorithm>
#include <cmath>

void DecimateColumns(const ScopeHistory& history, double startK, double endK, int columns,
                     std::vector<DecimatedColumn>& out)
{
    out.assign(static_cast<size_t>(std::max(columns, 0)), DecimatedColumn{});
    // Written as a negation so that a NaN bound also leaves the entries blank.
    if (columns <= 0 || !(endK > startK))
        return;
    const double columnsPerSample = columns / (endK - startK);
    int previousColumn = -1; // of the sample before, while it is in the span
    for (size_t i = history.FirstAtOrAfter(startK); i < history.Size(); ++i) {
        const ScopeSample& sample = history[i];
        const auto k = static_cast<double>(sample.k);
        if (k >= endK)
            break;
        // 100 columns over k 0 to 400: k = 399 gives 99.75, column 99. The min catches a product
        // rounded up to 100.
        const int column = std::min(columns - 1, static_cast<int>(std::floor((k - startK) * columnsPerSample)));
        DecimatedColumn& entry = out[static_cast<size_t>(column)];
        if (!entry.any) {
            entry.any = true;
            entry.joinFrom = sample.afterGap ? -1 : previousColumn;
            for (size_t axis = 0; axis < 3; ++axis)
                entry.axes[axis] = {sample.xyz[axis], sample.xyz[axis], sample.xyz[axis], sample.xyz[axis]};
        } else {
            for (size_t axis = 0; axis < 3; ++axis) {
                ColumnExtent& extent = entry.axes[axis];
                extent.low = std::min(extent.low, sample.xyz[axis]);
                extent.high = std::max(extent.high, sample.xyz[axis]);
                extent.last = sample.xyz[axis];
            }
        }
        previousColumn = column;
    }
}
