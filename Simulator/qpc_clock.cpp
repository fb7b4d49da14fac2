#include "qpc_clock.h"

#include <windows.h>

namespace halvik::sim {

namespace {
constexpr int64_t NS_PER_SECOND = 1000000000;
}

QpcClock::QpcClock() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    ticks_per_second_ = frequency.QuadPart;
}

int64_t QpcClock::now_ns() const {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Split the conversion so the multiplication cannot overflow after long uptimes.
    const int64_t ticks = counter.QuadPart;
    const int64_t whole_seconds = ticks / ticks_per_second_;
    const int64_t rest = ticks % ticks_per_second_;
    return whole_seconds * NS_PER_SECOND + rest * NS_PER_SECOND / ticks_per_second_;
}

}  // namespace halvik::sim
