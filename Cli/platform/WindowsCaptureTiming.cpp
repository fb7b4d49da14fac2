/*
 * Raises the current thread's priority and the system timer's resolution, remembering which of the
 * two succeeded so that Lower undoes only those. Raise and Lower must run on the same thread,
 * because the priority belongs to it.
 */
#include "WindowsCaptureTiming.h"

#include <windows.h>

#include <mmsystem.h>

namespace {
constexpr UINT TIMER_RESOLUTION_MS = 1;
} // namespace

void WindowsCaptureTiming::Raise()
{
    const HANDLE thread = GetCurrentThread();
    previousPriority_ = GetThreadPriority(thread);
    priorityRaised_ = previousPriority_ != THREAD_PRIORITY_ERROR_RETURN &&
                      SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST) != FALSE;
    timerRaised_ = timeBeginPeriod(TIMER_RESOLUTION_MS) == TIMERR_NOERROR;
}

void WindowsCaptureTiming::Lower()
{
    if (timerRaised_)
        (void)timeEndPeriod(TIMER_RESOLUTION_MS);
    if (priorityRaised_)
        (void)SetThreadPriority(GetCurrentThread(), previousPriority_);
    // Cleared so that a repeated Lower does nothing.
    timerRaised_ = false;
    priorityRaised_ = false;
}
