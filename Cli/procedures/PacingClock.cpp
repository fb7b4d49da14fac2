#include "PacingClock.h"

namespace {
using Milliseconds = std::chrono::duration<double, std::milli>;
} // namespace

double SteadyPacingClock::NowMs()
{
    return Milliseconds(StopSignal::Clock::now() - start_).count();
}

bool SteadyPacingClock::WaitUntilMs(double ms)
{
    return stop_.WaitUntil(start_ + std::chrono::duration_cast<StopSignal::Clock::duration>(Milliseconds(ms)));
}
