// The time a command paces itself by and the waits a stop request cuts short, behind an
// interface so tests run a command on a scripted clock without waiting.
#pragma once

#include "StopSignal.h"

class PacingClock
{
public:
    virtual ~PacingClock() = default;

    // Milliseconds since a fixed point of this clock's own.
    virtual double NowMs() = 0;
    // False when a stop was requested before the time came.
    virtual bool WaitUntilMs(double ms) = 0;
    virtual bool StopRequested() = 0;
};

// The steady clock, with the program's stop request.
class SteadyPacingClock : public PacingClock
{
public:
    explicit SteadyPacingClock(StopSignal& stop) : stop_(stop), start_(StopSignal::Clock::now()) {}

    double NowMs() override;
    bool WaitUntilMs(double ms) override;
    bool StopRequested() override { return stop_.Requested(); }

private:
    StopSignal& stop_;
    StopSignal::Clock::time_point start_;
};
