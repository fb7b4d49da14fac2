#include "StopSignal.h"

void StopSignal::Request()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requested_ = true;
    }
    changed_.notify_all();
}

bool StopSignal::WaitUntil(Clock::time_point when)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return !changed_.wait_until(lock, when, [this] { return requested_.load(); });
}
