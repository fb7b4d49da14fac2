// What capturing asks of the machine while it drains: a thread scheduled promptly and
// waits that end on time, since a stall of the process is when the FIFO overflows.
// Raised for the drain and put back after it, whatever way it ends; the platform says how.
#pragma once

class CaptureTiming
{
public:
    virtual ~CaptureTiming() = default;
    virtual void Raise() = 0;
    virtual void Lower() = 0;
};

// For a machine, or a test, that has nothing to raise.
class NoCaptureTiming : public CaptureTiming
{
public:
    void Raise() override {}
    void Lower() override {}
};

// Raised while it lives.
class RaisedCaptureTiming
{
public:
    explicit RaisedCaptureTiming(CaptureTiming& timing) : timing_(timing) { timing_.Raise(); }
    RaisedCaptureTiming(const RaisedCaptureTiming&) = delete;
    RaisedCaptureTiming& operator=(const RaisedCaptureTiming&) = delete;
    ~RaisedCaptureTiming() { timing_.Lower(); }

private:
    CaptureTiming& timing_;
};
