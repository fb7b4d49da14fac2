#include "ScopeHistory.h"

#include <algorithm>
#include <cmath>

namespace {
// A drain takes at most the FIFO's 32 entries; one more keeps the sample just left of the span.
constexpr size_t DRAIN_MARGIN = 33;
// Far more than a span can show; keeps a flood of events from growing without bound.
constexpr size_t MAX_MARKS = 4096;
} // namespace

ScopeHistory::ScopeHistory(size_t capacity) : slots_(std::max<size_t>(capacity, 1)) {}

void ScopeHistory::Push(const ScopeSample& sample)
{
    if (size_ != 0 && sample.k <= Newest().k)
        return;
    if (size_ < slots_.size()) {
        slots_[(head_ + size_) % slots_.size()] = sample;
        ++size_;
    } else {
        slots_[head_] = sample;
        head_ = (head_ + 1) % slots_.size();
    }
    DropOldMarks();
}

void ScopeHistory::Mark(const ScopeMark& mark)
{
    marks_.push_back(mark);
    if (marks_.size() > MAX_MARKS)
        marks_.pop_front();
    DropOldMarks();
}

size_t ScopeHistory::FirstAtOrAfter(double k) const
{
    size_t low = 0;
    size_t high = size_;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (static_cast<double>((*this)[middle].k) < k)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void ScopeHistory::DropOldMarks()
{
    if (size_ == 0)
        return;
    const uint64_t oldest = (*this)[0].k;
    while (!marks_.empty() && marks_.front().k < oldest)
        marks_.pop_front();
}

size_t ScopeHistoryCapacity(double spanS, double rateHz)
{
    return static_cast<size_t>(std::ceil(spanS * rateHz)) + DRAIN_MARGIN;
}
