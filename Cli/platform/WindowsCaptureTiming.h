// Capture's timing on Windows: the capturing thread above normal priority and the system
// timer at 1 ms, so a drain due every 5 ms at 800 Hz is neither preempted nor rounded to
// the default 15.6 ms tick. Wine maps neither to the Linux scheduler.
#pragma once

#include "CaptureTiming.h"

class WindowsCaptureTiming : public CaptureTiming
{
public:
    void Raise() override;
    void Lower() override;

private:
    int previousPriority_ = 0;
    bool priorityRaised_ = false;
    bool timerRaised_ = false;
};
