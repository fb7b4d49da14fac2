// capture --trigger end to end on the stand-in: a drop of 0.5 m seen as one free fall of
// its length and height, a still device giving up at the time-out, and the five registers
// it changes put back. The test joins a shared bus of its own and holds it, so the settings
// one run makes stay for the next and the registers can be read after the last.
#include "gsensor_run.h"
#include "inpout_sim.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>

namespace halvik::cli {
namespace {

using ::testing::HasSubstr;

// BW_RATE, POWER_CTL, INT_ENABLE, INT_MAP, FIFO_CTL.
constexpr std::array<uint8_t, 5> KEPT = {0x2C, 0x2D, 0x2E, 0x2F, 0x38};

class SharedBus
{
public:
    explicit SharedBus(const std::string& settings)
        : name_("trigger-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++buses_)),
          module_(LoadLibraryA("inpoutx64.dll"))
    {
        if (module_ == nullptr)
            return;
        configure_ = reinterpret_cast<Sim_Configure_Fn>(
            reinterpret_cast<void*>(GetProcAddress(module_, "Sim_Configure")));
        peek_ = reinterpret_cast<Sim_Peek_Register_Fn>(
            reinterpret_cast<void*>(GetProcAddress(module_, "Sim_Peek_Register")));
        joined_ = configure_ != nullptr && peek_ != nullptr &&
                  configure_(("bus=" + name_ + (settings.empty() ? "" : ";" + settings)).c_str()) == 1;
    }
    SharedBus(const SharedBus&) = delete;
    SharedBus& operator=(const SharedBus&) = delete;
    ~SharedBus()
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }

    bool Joined() const { return joined_; }
    std::string Item() const { return "bus=" + name_; }
    std::array<uint8_t, 5> Kept() const
    {
        std::array<uint8_t, 5> values{};
        for (size_t i = 0; i < KEPT.size(); ++i)
            values[i] = peek_(KEPT[i]);
        return values;
    }

private:
    static inline int buses_ = 0;
    std::string name_;
    HMODULE module_;
    Sim_Configure_Fn configure_ = nullptr;
    Sim_Peek_Register_Fn peek_ = nullptr;
    bool joined_ = false;
};

TEST(TriggerCapture, ADropOfHalfAMetreIsOneFreeFallOfItsLengthAndHeight)
{
    // Measuring starts with the capture; one second later the device falls 0.5 m: 319.3 ms.
    SharedBus bus("drop=0.5@1");
    ASSERT_TRUE(bus.Joined());
    const RunResult set = RunGsensor({"set", "free_fall_threshold=0.375g", "free_fall_time=150ms", "int_enable=data_ready",
                                      "int_map=single_tap", "fifo_mode=stream"},
                                     bus.Item());
    ASSERT_EQ(set.exitCode, 0u) << set.err;
    const std::array<uint8_t, 5> before = bus.Kept();

    const RunResult run = RunGsensor({"capture", "--trigger", "free_fall", "--rate", "100", "--pre", "31", "--post",
                                      "32", "--format", "json"},
                                     bus.Item());
    ASSERT_TRUE(run.finished) << run.error;
    std::vector<nlohmann::json> events;
    size_t samples = 0;
    for (const std::string& line : run.OutLines()) {
        const auto object = nlohmann::json::parse(line);
        if (object.contains("kinds"))
            events.push_back(object);
        else if (object.contains("k"))
            ++samples;
    }
    ASSERT_EQ(events.size(), 1u) << run.out << run.err;
    const nlohmann::json& event = events[0];
    EXPECT_EQ(event["kinds"], nlohmann::json::array({"free_fall"}));
    // With 31 kept the FIFO has room for one more: a poll late by two periods (a loaded machine) loses some,
    // and says so; the fall is then measured across the loss by its estimate.
    if (run.exitCode == 5u) {
        EXPECT_THAT(run.err, HasSubstr("event 1: lost about "));
    } else {
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(samples, 63u);
    }
    EXPECT_EQ(event["fall_lower_bound"], false) << event.dump();
    EXPECT_NEAR(event["fall_ms"].get<double>(), 319.3, 10) << event.dump();
    EXPECT_NEAR(event["height_m"].get<double>(), 0.50, 0.04) << event.dump();
    // The device decides once the run has lasted 150 ms.
    EXPECT_NEAR(event["fall_start_ms"].get<double>(), -150, 10) << event.dump();
    EXPECT_THAT(run.err, HasSubstr("event 1: free_fall; free fall of "));
    EXPECT_THAT(run.err, HasSubstr("1 of 1 captured at 100 Hz"));
    EXPECT_EQ(bus.Kept(), before);
}

TEST(TriggerCapture, AStillDeviceGivesUpAtTheTimeoutWithExitSevenAndPutsTheRegistersBack)
{
    SharedBus bus("rest=0,0,1000");
    ASSERT_TRUE(bus.Joined());
    const RunResult set = RunGsensor({"set", "free_fall_threshold=0.375g", "free_fall_time=150ms", "rate=25Hz"},
                                     bus.Item());
    ASSERT_EQ(set.exitCode, 0u) << set.err;
    const std::array<uint8_t, 5> before = bus.Kept();
    const RunResult run =
        RunGsensor({"capture", "--trigger", "free_fall", "--rate", "100", "--timeout", "1", "--format", "csv"},
                   bus.Item());
    ASSERT_TRUE(run.finished) << run.error;
    EXPECT_EQ(run.exitCode, 7u) << run.err;
    EXPECT_THAT(run.err, HasSubstr("no event within 1 s of arming"));
    EXPECT_THAT(run.err, HasSubstr("0 of 1 captured"));
    EXPECT_EQ(run.OutLines(), std::vector<std::string>{"event,k,t_ms,x,y,z"});
    EXPECT_EQ(bus.Kept(), before);
}

TEST(TriggerCapture, RefusedOptionsNeverReachTheBus)
{
    const std::vector<std::vector<std::string>> refused = {
        {"--trigger", "data_ready"}, {"--trigger", "all"},       {"--trigger", "free_fall", "--pre", "0"},
        {"--trigger", "free_fall", "--pre", "32"}, {"--trigger", "free_fall", "--events", "0"},
        {"--trigger", "free_fall", "--timeout", "0"}, {"--trigger", "free_fall", "--count", "5"},
        {"--pre", "8"},
    };
    for (const std::vector<std::string>& options : refused) {
        std::vector<std::string> args = {"capture", "--rate", "100"};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult run = RunGsensor(args, "");
        ASSERT_TRUE(run.finished) << run.error;
        EXPECT_EQ(run.exitCode, 2u) << ::testing::PrintToString(options) << run.err;
        EXPECT_TRUE(run.Traffic().empty()) << ::testing::PrintToString(options);
    }
}

} // namespace
} // namespace halvik::cli
