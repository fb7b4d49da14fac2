// A stop request that may come from another thread (a console's Ctrl+C handler),
// and the waits that it cuts short.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class StopSignal
{
public:
    using Clock = std::chrono::steady_clock;

    void Request();
    bool Requested() const { return requested_.load(); }

    // False when a stop was requested before the time came.
    bool WaitUntil(Clock::time_point when);

private:
    std::atomic<bool> requested_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};
