// gsensor info names the SMBus mutex and says whether the library will be able to hold
// it, in text, CSV and JSON alike; the device is read either way.
#include "gsensor_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

namespace halvik::cli {
namespace {

using nlohmann::json;
using ::testing::Contains;

constexpr char kMutexName[] = "Global\\Access_SMBUS.HTP.Method";

struct LockCase
{
    const char* what;
    bool squatted; // an event holds the mutex's name while gsensor runs
    const char* textLine;
};

class InfoBusLock : public testing::TestWithParam<LockCase>
{
protected:
    void SetUp() override
    {
        if (!GetParam().squatted)
            return;
        // Another kind of object on the mutex's name: the library can neither create nor open it.
        squatter_ = CreateEventA(nullptr, TRUE, FALSE, kMutexName);
        ASSERT_NE(squatter_, nullptr);
        ASSERT_EQ(CreateMutexA(nullptr, FALSE, kMutexName), nullptr);
    }

    void TearDown() override
    {
        if (squatter_ != nullptr)
            CloseHandle(squatter_);
    }

private:
    HANDLE squatter_ = nullptr;
};

TEST_P(InfoBusLock, TextNamesTheMutexAndWhatTheLibraryWillMeet)
{
    const RunResult run = RunGsensor({"info"});
    ASSERT_TRUE(run.finished) << run.error;
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_THAT(run.OutLines(), Contains(GetParam().textLine));
    EXPECT_THAT(run.OutLines(), Contains("device id:        0xE5 (device present)"));
    EXPECT_EQ(run.err, "");
}

TEST_P(InfoBusLock, JsonAndCsvCarryTheSameTwoFacts)
{
    const bool available = !GetParam().squatted;
    const RunResult jsonRun = RunGsensor({"info", "--format", "json"});
    ASSERT_EQ(jsonRun.exitCode, 0u) << jsonRun.err;
    const json info = json::parse(jsonRun.out);
    EXPECT_EQ(info["bus_lock_mutex"], kMutexName);
    EXPECT_EQ(info["bus_lock_available"], available);
    EXPECT_EQ(info["device_present"], true);

    const RunResult csvRun = RunGsensor({"info", "--format", "csv"});
    ASSERT_EQ(csvRun.exitCode, 0u) << csvRun.err;
    const std::vector<std::string> lines = csvRun.OutLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[1],
                ::testing::StartsWith(std::string("1.0,true,") + kMutexName + "," + (available ? "true," : "false,")));
}

INSTANTIATE_TEST_SUITE_P(
    States, InfoBusLock,
    testing::Values(LockCase{"Available", false, "bus lock:         Global\\Access_SMBUS.HTP.Method, can be opened"},
                    LockCase{"TakenByAnEvent", true,
                             "bus lock:         Global\\Access_SMBUS.HTP.Method, unavailable: another kind of object "
                             "has that name; transactions run without the lock"}),
    [](const testing::TestParamInfo<LockCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace halvik::cli
