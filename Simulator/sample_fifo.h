// The accelerometer's 32-entry FIFO of samples, oldest first. Plain data: a
// shared bus keeps it as it is.
#pragma once

#include "sim_constants.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace halvik::sim {

// One measurement as the sensing element gave it: acceleration in g on each
// axis. The data format turns it into register bytes only when it is read, as
// the device's output stage does.
struct Sample {
    int64_t index;  // counted from the start of measurement
    std::array<double, 3> g;
};

class SampleFifo {
public:
    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == FIFO_CAPACITY; }
    // Only while not empty.
    const Sample& oldest() const { return entries_[static_cast<std::size_t>(first_)]; }

    // Only while not full.
    void push(const Sample& sample);
    // Only while not empty.
    void pop();
    void clear();

private:
    std::array<Sample, FIFO_CAPACITY> entries_{};
    int first_ = 0;
    int count_ = 0;
};

}  // namespace halvik::sim
