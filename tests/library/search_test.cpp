// Where the library looks for the driver library. This program's folder holds
// no driver library; a copy of the stand-in waits in the subfolder "elsewhere".
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Halvik_Gsensor.h"
#include "driver_test_support.h"

using namespace halvik_test;

namespace {

// Each test starts with no driver library loaded and none beside the program, and with the spare
// copy confirmed to exist. The tests that expect a copy outside the program's folder to be ignored
// first prove that an ordinary load would find it.
class Driver_Search : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteFileA(beside.c_str());  // left over from an aborted run
        ASSERT_EQ(GetFileAttributesA(beside.c_str()), INVALID_FILE_ATTRIBUTES);
        ASSERT_NE(GetFileAttributesA(elsewhere_copy.c_str()), INVALID_FILE_ATTRIBUTES);
        ASSERT_FALSE(Driver_Loaded());
    }

    void TearDown() override
    {
        // The release comes before the delete, because Windows refuses to delete a DLL that is
        // still mapped into a process.
        Library_Release();
        SetCurrentDirectoryA(program_dir.c_str());
        DeleteFileA(beside.c_str());
    }

    // The plain search order would load the copy from where the test put it.
    static void Expect_Plain_Search_Finds_It()
    {
        // A bare file name sends Windows through its standard search order, which includes the
        // working directory and PATH. Without this check, a refusal by the library could merely
        // mean that the copy was out of reach.
        HMODULE found = LoadLibraryA(DRIVER_FILE);
        EXPECT_NE(found, nullptr);
        if (found != nullptr)
            FreeLibrary(found);
        // The probe must leave nothing loaded, or the caller's later Driver_Loaded check would see
        // this load instead of the library's.
        ASSERT_FALSE(Driver_Loaded());
    }

    // Members are initialised in declaration order, so program_dir has to stay ahead of the paths
    // built from it.
    const std::string program_dir = Program_Dir();
    const std::string elsewhere = program_dir + "\\elsewhere";
    const std::string elsewhere_copy = elsewhere + "\\" + DRIVER_FILE;
    const std::string beside = program_dir + "\\" + DRIVER_FILE;
};

TEST_F(Driver_Search, AbsentDriverFailsEveryCallAfreshAndLeavesOutParametersAlone)
{
    EXPECT_EQ(Library_Initial(), 0);
    EXPECT_EQ(Library_Initial(), 0);
    // Recognisable fill values: a change to one shows that a failed call wrote to its out
    // parameter.
    uint8_t value = 0x5A;
    int16_t sample = 0x5A5A;
    EXPECT_EQ(G_Sensor_Read(5, &value), GS_NO_DRIVER);  // not GS_BAD_REGISTER
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_NO_DRIVER);
    EXPECT_EQ(G_Sensor_Write(0x2D, 0x08), GS_NO_DRIVER);
    EXPECT_EQ(InitAccelerometer(), GS_NO_DRIVER);
    EXPECT_EQ(G_Sensor_X_Axis(&sample), GS_NO_DRIVER);
    EXPECT_EQ(G_Sensor_Y_Axis(&sample), GS_NO_DRIVER);
    EXPECT_EQ(G_Sensor_Z_Axis(&sample), GS_NO_DRIVER);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(sample, 0x5A5A);
    int16_t xyz[3] = {0x5A5A, 0x5A5A, 0x5A5A};
    int32_t count = 77;
    uint8_t fifo_status = 0xEE;
    EXPECT_EQ(G_Sensor_XYZ_Axes(&xyz[0], &xyz[1], &xyz[2]), GS_NO_DRIVER);
    EXPECT_EQ(G_Sensor_Read_Fifo(xyz, 1, &count, &fifo_status), GS_NO_DRIVER);
    uint8_t int_source = 0x5A;
    EXPECT_EQ(G_Sensor_Read_Events(&int_source, &fifo_status), GS_NO_DRIVER);
    EXPECT_EQ(int_source, 0x5A);
    EXPECT_EQ(xyz[0], 0x5A5A);
    EXPECT_EQ(xyz[2], 0x5A5A);
    EXPECT_EQ(count, 0);  // the drain's count is set once its arguments pass
    EXPECT_EQ(fifo_status, 0xEE);
    EXPECT_FALSE(Driver_Loaded());
}

TEST_F(Driver_Search, CopyInTheWorkingDirectoryIsNotLoaded)
{
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.c_str()));
    Expect_Plain_Search_Finds_It();
    EXPECT_EQ(Library_Initial(), 0);
    uint8_t value = 0x5A;
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_NO_DRIVER);
    EXPECT_FALSE(Driver_Loaded());
}

TEST_F(Driver_Search, CopyOnThePathIsNotLoaded)
{
    // 32767 characters is the most Windows allows for an environment variable, so the saved PATH
    // is not cut short.
    char saved[32767];
    const DWORD length = GetEnvironmentVariableA("PATH", saved, sizeof saved);
    ASSERT_TRUE(SetEnvironmentVariableA("PATH", (elsewhere + ";" + std::string(saved, length)).c_str()));
    Expect_Plain_Search_Finds_It();
    EXPECT_EQ(Library_Initial(), 0);
    EXPECT_FALSE(Driver_Loaded());
    SetEnvironmentVariableA("PATH", std::string(saved, length).c_str());
}

TEST_F(Driver_Search, CopyBesideTheProgramIsLoaded)
{
    ASSERT_TRUE(CopyFileA(elsewhere_copy.c_str(), beside.c_str(), TRUE));
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.c_str()));  // both copies in reach; the program's own wins
    EXPECT_EQ(Library_Initial(), 1);
    char loaded[MAX_PATH];
    const DWORD length = GetModuleFileNameA(GetModuleHandleA(DRIVER_FILE), loaded, MAX_PATH);
    // Both copies have the same file name, so only the full path tells which one was loaded; the
    // comparison ignores case as Windows paths do.
    EXPECT_EQ(lstrcmpiA(std::string(loaded, length).c_str(), beside.c_str()), 0) << loaded;
    uint8_t devid = 0;
    EXPECT_EQ(G_Sensor_Read(0, &devid), GS_OK);
    EXPECT_EQ(devid, 0xE5);
    Library_Release();
    EXPECT_FALSE(Driver_Loaded());
}

}  // namespace
