// events end to end on the stand-in: taps, a double tap, and activity then inactivity with
// auto-sleep, each seen once on the right axis, and INT_ENABLE put back. The test holds a
// shared bus of its own, so the device keeps its settings between the programs it runs,
// and starts measuring only once events polls: the scripted motion is then all seen.
#include "child_process.h"
#include "gsensor_run.h"
#include "inpout_sim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace halvik::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr uint8_t kIntEnable = 0x2E;
constexpr uint8_t kWatermark = 0x02;
constexpr uint8_t kAllEvents = 0x7C;

// The stand-in loaded in this process on a named bus, which lives as long as this does.
class HeldBus
{
public:
    explicit HeldBus(const std::string& motion)
        : name_("events-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs_)),
          module_(LoadLibraryA((halvik::process::OwnFolder() + "inpoutx64.dll").c_str()))
    {
        if (module_ == nullptr)
            return;
        const auto configure = Resolve<Sim_Configure_Fn>("Sim_Configure");
        peek_ = Resolve<Sim_Peek_Register_Fn>("Sim_Peek_Register");
        joined_ = configure != nullptr && peek_ != nullptr && configure(("bus=" + name_ + ";" + motion).c_str()) == 1;
    }
    HeldBus(const HeldBus&) = delete;
    HeldBus& operator=(const HeldBus&) = delete;
    ~HeldBus()
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }

    bool Joined() const { return joined_; }
    std::string Settings() const { return "bus=" + name_; }
    uint8_t Peek(uint8_t reg) const { return peek_(reg); }
    bool WaitFor(uint8_t reg, uint8_t value, std::chrono::seconds timeout) const
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (Peek(reg) != value) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    template <typename Function>
    Function Resolve(const char* name) const
    {
        return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
    }

    static inline int runs_ = 0;
    std::string name_;
    HMODULE module_;
    Sim_Peek_Register_Fn peek_ = nullptr;
    bool joined_ = false;
};

struct Row
{
    double tMs;
    std::string event;
    std::string axes;
    std::string asleep;
};

std::vector<Row> Rows(const RunResult& run)
{
    std::vector<Row> rows;
    const std::vector<std::string> lines = run.OutLines();
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return rows;
    EXPECT_EQ(lines[0], "t_ms,event,axes,asleep");
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        Row row;
        const size_t first = line.find(',');
        const size_t last = line.rfind(',');
        row.tMs = std::atof(line.substr(0, first).c_str());
        const std::string middle = line.substr(first + 1, last - first - 1);
        const size_t split = middle.find(',');
        row.event = middle.substr(0, split);
        row.axes = middle.substr(split + 1);
        row.asleep = line.substr(last + 1);
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Kinds(const std::vector<Row>& rows)
{
    std::vector<std::string> kinds;
    for (const Row& row : rows)
        kinds.push_back(row.event + " " + row.axes + " " + row.asleep);
    return kinds;
}

// Sets the device up, runs `events` and starts measuring once it polls; INT_ENABLE is
// watermark before, so what it keeps and what it puts back both show.
RunResult EventsOnMotion(const HeldBus& bus, std::vector<std::string> settings, const std::string& count)
{
    settings.insert(settings.begin(), "set");
    settings.push_back("int_enable=watermark");
    const RunResult set = RunGsensor(settings, bus.Settings());
    EXPECT_EQ(set.exitCode, 0u) << set.err;
    RunResult events;
    std::thread run([&] {
        events = RunGsensor({"events", "all", "--count", count, "--format", "csv"}, bus.Settings());
    });
    const bool polling = bus.WaitFor(kIntEnable, kWatermark | kAllEvents, std::chrono::seconds(60));
    EXPECT_TRUE(polling) << "events never enabled the five events";
    if (polling) {
        const RunResult measure = RunGsensor({"set", "measure=on"}, bus.Settings());
        EXPECT_EQ(measure.exitCode, 0u) << measure.err;
    }
    run.join();
    EXPECT_TRUE(events.finished) << events.error;
    EXPECT_EQ(events.exitCode, 0u) << events.err;
    EXPECT_EQ(bus.Peek(kIntEnable), kWatermark) << "INT_ENABLE put back as found";
    return events;
}

TEST(EventsOnTheStandIn, TapsAndADoubleTapEachSeenOnceOnZ)
{
    // A tap; a double tap a second later (its first tap a single one); two taps 600 ms apart.
    HeldBus bus("rest=0,0,1000;no_noise;tap=z@0.5;double_tap=z@1.5;tap=z@3;tap=z@3.6");
    ASSERT_TRUE(bus.Joined());
    const RunResult run = EventsOnMotion(
        bus, {"tap_threshold=3g", "tap_duration=10ms", "tap_latency=50ms", "tap_window=200ms", "tap_z=on"}, "5");
    const std::vector<Row> rows = Rows(run);
    EXPECT_THAT(Kinds(rows), ElementsAre("single_tap z false", "single_tap z false", "double_tap z false",
                                         "single_tap z false", "single_tap z false"))
        << run.out;
    ASSERT_EQ(rows.size(), 5u);
    // Device times 0.51, 1.51, 1.66, 3.01, 3.61 s, each seen within a poll (10 ms) and a load's delay.
    EXPECT_NEAR(rows[1].tMs - rows[0].tMs, 1000, 60);
    EXPECT_NEAR(rows[2].tMs - rows[1].tMs, 150, 60);
    EXPECT_NEAR(rows[4].tMs - rows[3].tMs, 600, 60);
    EXPECT_THAT(run.err, HasSubstr("single_tap 4, double_tap 1, activity 0, inactivity 0, free_fall 0"));
    EXPECT_THAT(run.err, HasSubstr("0 failed polls"));
    EXPECT_THAT(run.err, HasSubstr("note: the device is not measuring"));
}

TEST(EventsOnTheStandIn, ActivityThenInactivityThatPutsTheDeviceToSleep)
{
    // One sample of 6 g on z at 510 ms is activity; quiet from 520 ms, inactivity a second later,
    // and with link and auto_sleep the device sleeps from there.
    HeldBus bus("rest=0,0,1000;no_noise;tap=z@0.505");
    ASSERT_TRUE(bus.Joined());
    const RunResult run =
        EventsOnMotion(bus,
                       {"activity_threshold=2g", "activity_z=on", "inactivity_threshold=1.5g", "inactivity_z=on",
                        "inactivity_time=1s", "link=on", "auto_sleep=on"},
                       "2");
    const std::vector<Row> rows = Rows(run);
    EXPECT_THAT(Kinds(rows), ElementsAre("activity z false", "inactivity  true")) << run.out;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[1].tMs - rows[0].tMs, 1010, 60);
    EXPECT_THAT(run.err, HasSubstr("note: single_tap, double_tap cannot happen: tap_threshold is 0"));
}

} // namespace
} // namespace halvik::cli
