// A device with the FIFO's trigger mode behind SensorBus, on the scripted clock: samples made
// at the output rate from a motion given per sample number (by default the sequence of
// fifo_device_fake.h), events the test says the device detects on given samples, latched when
// enabled, and the trigger when one rises on the pin FIFO_CTL names. Only the rules a
// triggered capture meets: bypass, stream, trigger (stream until triggered, then FIFO mode,
// keeping the newest n), FIFO_STATUS's bit 7 until FIFO_CTL is written, INT_SOURCE's event
// bits cleared by the events' read.
#pragma once

#include "fifo_device_fake.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TriggerDevice : public SensorBus
{
public:
    using Motion = std::function<std::array<int16_t, 3>(uint64_t n)>;

    explicit TriggerDevice(ScriptedClock& clock) : clock_(clock) {}

    LibraryVersion Version() override { return {1, 0}; }
    bool Bind() override { return true; }
    void Release() override {}
    BusResult StartMeasuring() override { return Write(0x2D, 0x08); }
    BusResult Read(uint8_t reg, uint8_t& value) override;
    BusResult Write(uint8_t reg, uint8_t value) override;
    BusResult ReadAxis(Axis axis, int16_t& sample) override;
    BusResult ReadXyz(int16_t& x, int16_t& y, int16_t& z) override;
    BusResult ReadFifo(int16_t* xyz, int32_t capacity, int32_t& count, uint8_t& fifoStatus) override;
    BusResult ReadEvents(uint8_t& intSource, uint8_t& actTapStatus) override;

    void Preset(uint8_t reg, uint8_t value) { registers_[reg] = value; }
    void SetMotion(Motion motion) { motion_ = std::move(motion); }
    // The device detects these INT_SOURCE bits on sample n (counted from the start of measuring).
    void Detect(uint64_t n, uint8_t events, uint8_t actTapStatus = 0) { detections_[n] = {events, actTapStatus}; }
    // Another reader empties the FIFO at this time (the dialog's live view, a watch).
    void TakeEntriesAt(double ms) { takeAtMs_ = ms; }
    void StallBeforeDrain(uint64_t drain, double ms) { stalls_[drain] = ms; }
    // The host stalls after events read number `read` (from 0).
    void StallAfterEventsRead(uint64_t read, double ms) { eventStalls_[read] = ms; }
    void FailDrain(uint64_t drain, int32_t samples)
    {
        failDrain_ = drain;
        failAfter_ = samples;
    }
    void RefuseWrites(uint8_t reg) { refusedWrites_.insert(reg); }

    // "W 2C=0A", "W 38=00 refused", "R 39=8F" (FIFO_STATUS only), "E" (the events read), "F 12" (a drain).
    const std::vector<std::string>& Log() const { return log_; }
    uint8_t Register(uint8_t reg) const;
    // Each INT_ENABLE write the device took, with the entries standing in the FIFO then.
    const std::vector<std::pair<uint8_t, size_t>>& Enables() const { return enables_; }
    // The samples the trigger kept and its sample, and the entries at the first status that showed it.
    struct Trigger
    {
        uint64_t sample = 0;
        size_t kept = 0;
        std::optional<size_t> noticedEntries;
        uint64_t dropped = 0; // by the full FIFO after it
    };
    const std::vector<Trigger>& Triggers() const { return triggers_; }
    uint64_t Dropped() const { return dropped_; }

private:
    struct Detection
    {
        uint8_t events;
        uint8_t actTapStatus;
    };
    double PeriodMs() const;
    void CatchUp();
    void MakeSample();
    bool PinRaised(uint8_t latched) const;
    int Mode() const { return Register(0x38) >> 6; }

    ScriptedClock& clock_;
    std::map<uint8_t, uint8_t> registers_;
    Motion motion_;
    std::map<uint64_t, Detection> detections_;
    std::optional<double> takeAtMs_;
    std::map<uint64_t, double> stalls_;
    std::map<uint64_t, double> eventStalls_;
    uint64_t eventReads_ = 0;
    std::optional<uint64_t> failDrain_;
    int32_t failAfter_ = 0;
    std::set<uint8_t> refusedWrites_;
    std::vector<std::string> log_;
    std::deque<uint64_t> fifo_;
    uint64_t made_ = 0;
    double nextSampleMs_ = 0;
    uint8_t intSource_ = 0;
    uint8_t actTapStatus_ = 0;
    bool triggered_ = false;
    uint64_t drains_ = 0;
    uint64_t dropped_ = 0;
    std::vector<std::pair<uint8_t, size_t>> enables_;
    std::vector<Trigger> triggers_;
};
