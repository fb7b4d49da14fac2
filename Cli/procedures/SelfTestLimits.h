// The self-test's pass band per axis: the change the electrostatic force makes, in
// full-resolution counts, at the supply voltage the device runs on.
#pragma once

#include <array>
#include <string_view>

struct ChangeLimits
{
    int min;
    int max;
};

// 2.0 to 3.6 V, to the millivolt ("3.3", "2.5"); throws UsageError otherwise.
int ParseSupplyArgument(std::string_view text);

// At 2.5 V X +50..+540, Y -540..-50, Z +75..+875; at 3.3 V X and Y times 1.77, Z times
// 1.47; linear through those two points, each limit rounded to a whole count with
// halves away from zero.
std::array<ChangeLimits, 3> SelfTestLimitsAt(int supplyMillivolts);
