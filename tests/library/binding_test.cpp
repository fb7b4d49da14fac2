// Binding to the driver library and its transitions, with the built library
// and the stand-in beside the test program. The load count is watched through
// the stand-in's LOAD, UNLOAD and OPEN log lines and GetModuleHandleA.
#include <gtest/gtest.h>

#include <windows.h>

#include "Halvik_Gsensor.h"
#include "driver_test_support.h"

using namespace halvik_test;

namespace {

// Each test starts and ends with the driver library out of the process. The binding is state of
// the whole process, so one left over from an earlier test would make every load count here
// meaningless.
class Binding : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, but TearDown still runs and releases whatever
    // was bound.
    void SetUp() override { ASSERT_FALSE(Driver_Loaded()); }
    void TearDown() override
    {
        Library_Release();
        EXPECT_FALSE(Driver_Loaded());
    }

    // Named after the running test, so each test has its own log file. As a member it outlives
    // TearDown, so the file is deleted only after the final unload.
    Port_Log log{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST(Exports, AllTwelveResolveByTheirPlainNames)
{
    // GetModuleHandleA takes no reference, so there is nothing to free here.
    HMODULE library = GetModuleHandleA("Halvik_Gsensor.dll");
    ASSERT_NE(library, nullptr);
    for (const char *name : {"Library_Initial", "Library_Release", "Get_DLL_Version", "InitAccelerometer",
                             "G_Sensor_Read", "G_Sensor_Write", "G_Sensor_X_Axis", "G_Sensor_Y_Axis",
                             "G_Sensor_Z_Axis", "G_Sensor_XYZ_Axes", "G_Sensor_Read_Fifo",
                             "G_Sensor_Read_Events"})
        EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
}

TEST_F(Binding, VersionIsOnePointZeroBoundOrNot)
{
    // -7 differs from both expected numbers, so a version call that wrote nothing would fail the
    // checks below, where a starting 0 could pass for the minor number.
    int32_t major = -7, minor = -7;
    EXPECT_EQ(Get_DLL_Version(&major, &minor), 0);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    EXPECT_FALSE(Driver_Loaded());

    ASSERT_EQ(Library_Initial(), 1);
    major = minor = -7;
    Get_DLL_Version(&major, &minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
}

TEST_F(Binding, SecondInitialLoadsNothingAndOneReleaseUnloads)
{
    Standin_Settings settings("log=" + log.Path());
    EXPECT_EQ(Library_Initial(), 1);
    EXPECT_EQ(Library_Initial(), 1);
    EXPECT_EQ(log.Count("LOAD"), 1);
    // Once bound, a further Library_Initial returns 1 without asking the driver again. An
    // unsuccessful binding is tested anew on each call instead.
    EXPECT_EQ(log.Count("OPEN 1"), 1);

    Library_Release();
    EXPECT_FALSE(Driver_Loaded());
    EXPECT_EQ(log.Count("UNLOAD"), 1);
}

TEST_F(Binding, OperationBindsByItselfWithoutInitial)
{
    uint8_t devid = 0;
    EXPECT_EQ(G_Sensor_Read(0, &devid), GS_OK);
    EXPECT_EQ(devid, 0xE5);
    EXPECT_TRUE(Driver_Loaded());
}

TEST_F(Binding, BadArgumentsLoadNothing)
{
    Standin_Settings settings("log=" + log.Path());
    // The starting values are markers: a refused call must leave sample, count and fifo_status
    // exactly as the caller set them.
    int16_t sample = 0x5A5A;
    int32_t count = 77;
    uint8_t fifo_status = 0xEE;
    EXPECT_EQ(G_Sensor_XYZ_Axes(&sample, nullptr, &sample), GS_BAD_ARGUMENT);
    EXPECT_EQ(G_Sensor_Read_Fifo(&sample, 0, &count, &fifo_status), GS_BAD_ARGUMENT);
    EXPECT_EQ(G_Sensor_Read_Events(nullptr, &fifo_status), GS_BAD_ARGUMENT);
    EXPECT_EQ(sample, 0x5A5A);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(fifo_status, 0xEE);
    EXPECT_FALSE(Driver_Loaded());
    EXPECT_EQ(log.Count("LOAD"), 0);
}

TEST_F(Binding, ReleaseBeforeAnyBindingIsHarmless)
{
    Library_Release();
    Library_Release();
    EXPECT_EQ(Library_Initial(), 1);
}

TEST_F(Binding, AfterReleaseTheNextOperationLoadsAndTestsAgain)
{
    Standin_Settings settings("log=" + log.Path());
    ASSERT_EQ(Library_Initial(), 1);
    Library_Release();
    ASSERT_FALSE(Driver_Loaded());

    uint8_t devid = 0;
    EXPECT_EQ(G_Sensor_Read(0, &devid), GS_OK);
    EXPECT_EQ(devid, 0xE5);
    // Two loads against one unload, because the second binding is still held here and goes only in
    // TearDown.
    EXPECT_EQ(log.Count("LOAD"), 2);
    EXPECT_EQ(log.Count("OPEN 1"), 2);
    EXPECT_EQ(log.Count("UNLOAD"), 1);
}

TEST_F(Binding, DriverNotOpenKeepsTheModuleUntilReleaseAndRetriesOnEveryCall)
{
    Standin_Settings settings("driver_closed;log=" + log.Path());
    EXPECT_EQ(Library_Initial(), 0);
    EXPECT_TRUE(Driver_Loaded());
    EXPECT_EQ(Library_Initial(), 0);

    uint8_t value = 0x5A;
    int16_t sample = 0x5A5A;
    EXPECT_EQ(G_Sensor_Read(5, &value), GS_NO_DRIVER);  // binding comes before the access rule
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_NO_DRIVER);
    EXPECT_EQ(G_Sensor_Write(0x2D, 0x08), GS_NO_DRIVER);
    EXPECT_EQ(InitAccelerometer(), GS_NO_DRIVER);
    EXPECT_EQ(G_Sensor_Z_Axis(&sample), GS_NO_DRIVER);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(sample, 0x5A5A);

    // Two Library_Initial calls and five operations make seven attempts.
    EXPECT_EQ(log.Count("OPEN 0"), 7);  // one driver-open test per attempt
    EXPECT_EQ(log.Count("LOAD"), 1);    // the held module is reused
    EXPECT_TRUE(log.Port_Lines().empty());

    Library_Release();  // one release undoes the one load
    EXPECT_FALSE(Driver_Loaded());
    EXPECT_EQ(log.Count("UNLOAD"), 1);
}

}  // namespace
