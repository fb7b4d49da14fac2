// The last span of samples and the event marks within it, in bounded memory: a full ring
// drops its oldest sample, and marks older than the oldest sample go with it.
#pragma once

#include "ScopeSample.h"

#include <cstddef>
#include <deque>
#include <vector>

class ScopeHistory
{
public:
    // `capacity` samples at least 1.
    explicit ScopeHistory(size_t capacity);

    // `sample.k` above every k pushed before; anything else is ignored.
    void Push(const ScopeSample& sample);
    void Mark(const ScopeMark& mark);

    size_t Size() const { return size_; }
    size_t Capacity() const { return slots_.size(); }
    bool Empty() const { return size_ == 0; }
    // 0 is the oldest.
    const ScopeSample& operator[](size_t i) const { return slots_[(head_ + i) % slots_.size()]; }
    const ScopeSample& Newest() const { return (*this)[size_ - 1]; }
    // The index of the first sample with a k of at least `k`; Size() when there is none.
    size_t FirstAtOrAfter(double k) const;
    const std::deque<ScopeMark>& Marks() const { return marks_; }

private:
    void DropOldMarks();

    std::vector<ScopeSample> slots_;
    size_t head_ = 0;
    size_t size_ = 0;
    std::deque<ScopeMark> marks_;
};

// Samples for `spanS` seconds at `rateHz`, and a full FIFO more: a drain hands on up to that
// many at once, and the frame still needs the span behind the newest.
size_t ScopeHistoryCapacity(double spanS, double rateHz);
