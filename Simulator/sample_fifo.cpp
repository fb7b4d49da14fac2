/*
 * A ring in a fixed array: with first_ 30 and count_ 5, push fills slot 3 of 32.
 */
#include "sample_fifo.h"

namespace halvik::sim {

void SampleFifo::push(const Sample& sample) {
    entries_[static_cast<std::size_t>((first_ + count_) % FIFO_CAPACITY)] = sample;
    ++count_;
}

void SampleFifo::pop() {
    first_ = (first_ + 1) % FIFO_CAPACITY;
    --count_;
}

void SampleFifo::clear() {
    first_ = 0;
    count_ = 0;
}

}  // namespace halvik::sim
