// A device with an output data rate and a 32-entry FIFO behind SensorBus, on a scripted
// clock that each bus operation moves on by its bus time and each wait jumps forward:
// capture runs through 30 s of device time in a moment. Sample n (counted from the start
// of measurement) holds X = low 16 bits of n, Y = high 16 bits, Z = X inverted, so a
// lost, repeated or mixed sample shows.
#pragma once

#include "PacingClock.h"
#include "SensorBus.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ScriptedClock : public PacingClock
{
public:
    double NowMs() override { return nowMs_; }
    bool WaitUntilMs(double ms) override;
    bool StopRequested() override { return stopped_; }

    void Advance(double ms) { nowMs_ += ms; }
    // The wait with this index (from 0) ends `ms` later than asked.
    void MakeWaitLate(uint64_t wait, double ms) { late_[wait] = ms; }
    // A stop request comes at this time: the wait that would pass it ends there.
    void StopAt(double ms) { stopAtMs_ = ms; }
    uint64_t Waits() const { return waits_; }

private:
    double nowMs_ = 0;
    bool stopped_ = false;
    std::optional<double> stopAtMs_;
    std::map<uint64_t, double> late_;
    uint64_t waits_ = 0;
};

// Sample n as the device's sequence writes it.
struct SequenceSample
{
    static int16_t X(uint64_t n) { return static_cast<int16_t>(n & 0xFFFF); }
    static int16_t Y(uint64_t n) { return static_cast<int16_t>((n >> 16) & 0xFFFF); }
    static int16_t Z(uint64_t n) { return static_cast<int16_t>(~n & 0xFFFF); }
    // Nothing when z is not x inverted: a mixed sample.
    static std::optional<uint64_t> Number(int16_t x, int16_t y, int16_t z);
};

class FifoDevice : public SensorBus
{
public:
    // Bus times at 100 kHz: a byte-data read or write, and a six-byte block read.
    static constexpr double BYTE_OP_MS = 0.39;
    static constexpr double BLOCK_READ_MS = 0.84;

    explicit FifoDevice(ScriptedClock& clock) : clock_(clock) {}

    LibraryVersion Version() override { return {1, 0}; }
    bool Bind() override { return true; }
    void Release() override {}
    BusResult StartMeasuring() override { return Write(0x2D, 0x08); }
    BusResult Read(uint8_t reg, uint8_t& value) override;
    BusResult Write(uint8_t reg, uint8_t value) override;
    BusResult ReadAxis(Axis axis, int16_t& sample) override;
    BusResult ReadXyz(int16_t& x, int16_t& y, int16_t& z) override;
    BusResult ReadFifo(int16_t* xyz, int32_t capacity, int32_t& count, uint8_t& fifoStatus) override;
    // ACT_TAP_STATUS and INT_SOURCE as preset: this device latches no event.
    BusResult ReadEvents(uint8_t& intSource, uint8_t& actTapStatus) override;

    // Before a run: a register's value as found, without a write of its own.
    void Preset(uint8_t reg, uint8_t value) { registers_[reg] = value; }
    void RefuseReads(uint8_t reg) { refusedReads_.insert(reg); }
    void RefuseWrites(uint8_t reg) { refusedWrites_.insert(reg); }
    // Drain number `drain` (from 0) fails with a device error after taking `samples`.
    void FailDrain(uint64_t drain, int32_t samples)
    {
        failDrain_ = drain;
        failAfter_ = samples;
    }

    // Drain number `drain` (from 0) begins `ms` late, after whatever came before it.
    void StallBeforeDrain(uint64_t drain, double ms)
    {
        stallDrain_ = drain;
        stallMs_ = ms;
    }

    // "2D=08" for each write the device took, "2D=08 refused" for one it refused.
    const std::vector<std::string>& Writes() const { return writes_; }
    uint64_t Dropped() const { return dropped_; }
    size_t MostEntries() const { return mostEntries_; }
    uint8_t Register(uint8_t reg) const;

private:
    double PeriodMs() const;
    // Makes the samples due by now.
    void CatchUp();

    ScriptedClock& clock_;
    std::map<uint8_t, uint8_t> registers_;
    std::set<uint8_t> refusedReads_;
    std::set<uint8_t> refusedWrites_;
    std::vector<std::string> writes_;
    std::deque<uint64_t> fifo_;
    uint64_t made_ = 0;
    double nextSampleMs_ = 0;
    uint64_t dropped_ = 0;
    size_t mostEntries_ = 0;
    uint64_t drains_ = 0;
    std::optional<uint64_t> failDrain_;
    int32_t failAfter_ = 0;
    std::optional<uint64_t> stallDrain_;
    double stallMs_ = 0;
};
