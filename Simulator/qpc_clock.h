// The production clock: the high-resolution performance counter.
#pragma once

#include "sim_clock.h"

namespace halvik::sim {

class QpcClock final : public Clock {
public:
    QpcClock();
    int64_t now_ns() const override;

private:
    int64_t ticks_per_second_;
};

}  // namespace halvik::sim
