// A stop request that may come from another thread (a console's Ctrl+C handler),
// the waits that it cuts short, and the clock they run on: a test plays its own
// clock and waits, so a schedule is checked to the millisecond without waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class StopSignal
{
public:
    using Clock = std::chrono::steady_clock;

    StopSignal() = default;
    virtual ~StopSignal() = default;
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Request();
    bool Requested() const { return requested_.load(); }

    virtual Clock::time_point Now() const { return Clock::now(); }
    // False when a stop was requested before the time came.
    virtual bool WaitUntil(Clock::time_point when);

private:
    std::atomic<bool> requested_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};
