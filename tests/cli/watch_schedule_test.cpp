// The watch loop on a scripted bus and clock, where a slow read can be placed exactly:
// samples keep to start + k x interval, a late one is taken at once and missed slots
// are not made up; a duration ends it; a stop request ends a wait at once.
#include "SensorBus.h"
#include "StopSignal.h"
#include "WatchCommand.h"

#include "ResultText.h"

#include "Halvik_Gsensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// The clock and the waits played by the test: a wait moves the clock to its
// end at once, and a stop request set for a time cuts the wait that reaches it.
class ScriptedStop : public StopSignal
{
public:
    Clock::time_point Now() const override { return now_; }
    bool WaitUntil(Clock::time_point when) override
    {
        if (requestAt_ && when >= *requestAt_) {
            now_ = std::max(now_, *requestAt_);
            Request();
        }
        if (Requested())
            return false;
        now_ = std::max(now_, when);
        return true;
    }

    void Advance(std::chrono::milliseconds ms) { now_ += ms; }
    void RequestAt(std::chrono::milliseconds ms) { requestAt_ = start_ + ms; }

private:
    const Clock::time_point start_{};
    Clock::time_point now_{};
    std::optional<Clock::time_point> requestAt_;
};

// Every axis reads 7; the read of one chosen sample takes `slowMs` on the clock.
class ScriptedBus : public SensorBus
{
public:
    ScriptedBus(ScriptedStop& clock, int slowSample, int slowMs)
        : clock_(clock), slowSample_(slowSample), slowMs_(slowMs)
    {
    }

    LibraryVersion Version() override { return {1, 0}; }
    bool Bind() override { return true; }
    void Release() override {}
    BusResult StartMeasuring() override { return {}; }
    BusResult Read(uint8_t, uint8_t& value) override
    {
        value = 0x08; // measuring, 2 g, 10 bits
        return {};
    }
    BusResult Write(uint8_t, uint8_t) override { return {}; }
    BusResult ReadAxis(Axis, int16_t& sample) override
    {
        sample = 7;
        return {};
    }
    BusResult ReadXyz(int16_t& x, int16_t& y, int16_t& z) override
    {
        if (samples_++ == slowSample_)
            clock_.Advance(std::chrono::milliseconds(slowMs_));
        x = y = z = 7;
        return {};
    }
    BusResult ReadFifo(int16_t*, int32_t, int32_t& count, uint8_t&) override
    {
        count = 0;
        return LibraryResult(GS_DEVICE_ERROR);
    }
    BusResult ReadEvents(uint8_t&, uint8_t&) override { return LibraryResult(GS_DEVICE_ERROR); }

private:
    ScriptedStop& clock_;
    int slowSample_;
    int slowMs_;
    int samples_ = 0;
};

std::vector<long> TimeStamps(const std::string& csv)
{
    std::vector<long> stamps;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line))
        stamps.push_back(std::stol(line.substr(0, line.find(','))));
    return stamps;
}

TEST(WatchSchedule, ALateSampleIsTakenAtOnceAndMissedSlotsAreNotMadeUp)
{
    // Interval 200 ms; sample 1 (due at 200) takes 700 ms, so the slots at 400, 600 and
    // 800 pass while it runs. One sample follows at once, at 900, the next at 1000.
    ScriptedStop stop;
    ScriptedBus bus(stop, 1, 700);
    std::ostringstream out, err;
    WatchOptions options;
    options.intervalMs = 200;
    options.count = 5;
    options.format = OutputFormat::Csv;
    EXPECT_EQ(RunWatch(bus, Console{out, err}, options, stop), EXIT_SUCCESS_CODE);
    EXPECT_EQ(TimeStamps(out.str()), (std::vector<long>{0, 200, 900, 1000, 1200})) << out.str();
}

TEST(WatchSchedule, DurationEndsItBeforeASampleDueAtItsEnd)
{
    ScriptedStop stop;
    ScriptedBus bus(stop, -1, 0);
    std::ostringstream out, err;
    WatchOptions options;
    options.intervalMs = 100;
    options.durationS = 0.5;
    options.format = OutputFormat::Csv;
    EXPECT_EQ(RunWatch(bus, Console{out, err}, options, stop), EXIT_SUCCESS_CODE);
    EXPECT_EQ(TimeStamps(out.str()), (std::vector<long>{0, 100, 200, 300, 400})) << out.str();
    EXPECT_EQ(err.str(), "gsensor: 5 samples, 0 failed reads, 10.00 samples/s\n");
}

TEST(WatchSchedule, AStopRequestEndsTheWaitForTheNextSample)
{
    ScriptedStop stop;
    stop.RequestAt(std::chrono::milliseconds(300));
    ScriptedBus bus(stop, -1, 0);
    std::ostringstream out, err;
    WatchOptions options;
    options.intervalMs = 60000;
    options.format = OutputFormat::Csv;
    EXPECT_EQ(RunWatch(bus, Console{out, err}, options, stop), EXIT_SUCCESS_CODE);
    EXPECT_EQ(TimeStamps(out.str()), (std::vector<long>{0}));
    EXPECT_EQ(stop.Now() - StopSignal::Clock::time_point{}, std::chrono::milliseconds(300)) << "no wait went on";
    EXPECT_EQ(err.str(), "gsensor: 1 samples, 0 failed reads, rate n/a\n");
}

} // namespace
