// The time base of the model: everything that depends on time asks a Clock, so
// tests can step time exactly instead of waiting.
#pragma once

#include <cstdint>

namespace halvik::sim {

class Clock {
public:
    virtual ~Clock() = default;
    // Nanoseconds since an arbitrary fixed origin; never goes backwards.
    virtual int64_t now_ns() const = 0;
};

}  // namespace halvik::sim
