// The watch loop on a scripted bus, where a slow read can be placed exactly: samples
// keep to start + k x interval, a late one is taken at once and missed slots are not
// made up; a stop request ends a wait at once.
#include "SensorBus.h"
#include "StopSignal.h"
#include "WatchCommand.h"

#include "Halvik_Gsensor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Every axis reads 7; the read of one chosen sample takes `slowMs`.
class ScriptedBus : public SensorBus
{
public:
    ScriptedBus(int slowSample, int slowMs) : slowSample_(slowSample), slowMs_(slowMs) {}

    LibraryVersion Version() override { return {1, 0}; }
    bool Bind() override { return true; }
    void Release() override {}
    int32_t StartMeasuring() override { return GS_OK; }
    int32_t Read(uint8_t, uint8_t& value) override
    {
        value = 0x08; // measuring, 2 g, 10 bits
        return GS_OK;
    }
    int32_t Write(uint8_t, uint8_t) override { return GS_OK; }
    int32_t ReadAxis(Axis, int16_t& sample) override
    {
        sample = 7;
        return GS_OK;
    }
    int32_t ReadXyz(int16_t& x, int16_t& y, int16_t& z) override
    {
        if (samples_++ == slowSample_)
            std::this_thread::sleep_for(std::chrono::milliseconds(slowMs_));
        x = y = z = 7;
        return GS_OK;
    }
    int32_t ReadFifo(int16_t*, int32_t, int32_t& count, uint8_t&) override
    {
        count = 0;
        return GS_DEVICE_ERROR;
    }

private:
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
    // 800 pass while it runs. One sample follows at once, the next at 1000.
    ScriptedBus bus(1, 700);
    std::ostringstream out, err;
    WatchOptions options;
    options.intervalMs = 200;
    options.count = 5;
    options.format = OutputFormat::Csv;
    StopSignal stop;
    EXPECT_EQ(RunWatch(bus, Console{out, err}, options, stop), EXIT_SUCCESS_CODE);
    const std::vector<long> t = TimeStamps(out.str());
    ASSERT_EQ(t.size(), 5u) << out.str();
    EXPECT_GE(t[1], 200);
    EXPECT_GE(t[2], t[1] + 700);      // right after the slow one ...
    EXPECT_GE(t[3], 1000);            // ... and then on the schedule again, not at 400, 600, 800
    EXPECT_GE(t[4], 1200);
    EXPECT_LT(t[3] - t[2], 200 + 50); // no sample in between
}

TEST(WatchSchedule, AStopRequestEndsTheWaitForTheNextSample)
{
    ScriptedBus bus(-1, 0);
    std::ostringstream out, err;
    WatchOptions options;
    options.intervalMs = 60000;
    options.format = OutputFormat::Csv;
    StopSignal stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.Request();
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(RunWatch(bus, Console{out, err}, options, stop), EXIT_SUCCESS_CODE);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    EXPECT_EQ(TimeStamps(out.str()).size(), 1u);
    EXPECT_NE(err.str().find("1 samples, 0 failed reads"), std::string::npos) << err.str();
}

} // namespace
