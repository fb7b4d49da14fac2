// The library and another SMBus user on one simulated bus, in two processes:
// the system-wide mutex keeps their transactions apart, the bus shows the
// corruption when the other side ignores it, and holds, deaths and either
// side creating the mutex first all leave the library working.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Halvik_Gsensor.h"
#include "driver_test_support.h"
#include "neighbour_process.h"

using namespace halvik_test;
using halvik::neighbour::NeighbourProcess;

namespace {

// Bounds only: the machine may be loaded by other work.
constexpr DWORD START_WAIT_MS = 30000;
// Has to exceed the longest run a test waits out, the 6 seconds of contention.
constexpr DWORD EXIT_WAIT_MS = 60000;
// Kept as text because it is joined into the neighbour's command line.
constexpr const char *CONTENTION_SECONDS = "6";

constexpr uint8_t RW_REGISTER = 0x1D;  // THRESH_TAP
// Three different values, one of them negative, so a byte or an axis that ends up in the wrong
// place shows as a wrong value.
constexpr int16_t FIXED_AXES[3] = {100, -200, 300};

class Bus_Sharing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standin.Loaded());
        // The process id keeps simultaneous runs apart and the counter keeps the tests of one run
        // apart, giving names such as library-1234-1 and library-1234-2.
        static int buses = 0;
        bus = "library-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++buses);
    }

    void TearDown() override { Library_Release(); }

    void Join(const std::string &settings)
    {
        ASSERT_TRUE(standin.Configure("bus=" + bus + (settings.empty() ? "" : ";" + settings)));
        ASSERT_EQ(Library_Initial(), 1);
    }

    // Returns only when the neighbour has printed first_line, so the caller knows which state it
    // is in, for example already holding the lock.
    void Start_Neighbour(const std::string &arguments, const char *first_line)
    {
        const auto error = neighbour.Start(Program_Dir() + "\\", "--bus " + bus + " " + arguments);
        ASSERT_FALSE(error.has_value()) << *error;
        ASSERT_TRUE(neighbour.WaitForLine(first_line, START_WAIT_MS)) << "neighbour never said: " << first_line;
    }

    // A missing count becomes -1, which fails both the "equals 0" and the "greater than 0" checks
    // instead of passing as a clean result.
    long Neighbour_Count(const std::string &key) const { return neighbour.Count(key).value_or(-1); }

    Held_Standin standin;
    NeighbourProcess neighbour;
    std::string bus;
};

// A call that returns an error counts as failed; a call that returns GS_OK with a value other than
// the expected one counts as wrong. Only the second is corruption that the caller could not
// notice.
struct Our_Tally {
    long operations = 0;
    long failed = 0;
    long wrong = 0;
};

// Register writes with read-back and reads of the fixed axes, for as long as
// the neighbour runs.
Our_Tally Run_While(const NeighbourProcess &neighbour)
{
    Our_Tally tally;
    for (unsigned round = 0; neighbour.Running(); ++round) {
        // Reduced to 8 bits: rounds 0, 1 and 2 write 1, 38 and 75, and round 7 gives 260, stored
        // as 4. Since 37 is odd, all 256 values occur before one repeats, so a stale read-back
        // differs from the value just written.
        const auto value = static_cast<uint8_t>(round * 37 + 1);
        uint8_t back = 0;
        int16_t axes[3] = {0, 0, 0};
        // Elements of a braced list are evaluated from left to right, so the write is finished
        // before its read-back starts.
        const int32_t results[] = {G_Sensor_Write(RW_REGISTER, value), G_Sensor_Read(RW_REGISTER, &back),
                                   G_Sensor_X_Axis(&axes[0]), G_Sensor_Y_Axis(&axes[1]), G_Sensor_Z_Axis(&axes[2])};
        for (const int32_t result : results) {
            ++tally.operations;
            tally.failed += result != GS_OK;
        }
        // Values are compared only when the calls behind them succeeded; after a failed write or
        // read there is nothing to hold the register to.
        tally.wrong += results[0] == GS_OK && results[1] == GS_OK && back != value;
        for (int axis = 0; axis < 3; ++axis)
            tally.wrong += results[2 + axis] == GS_OK && axes[axis] != FIXED_AXES[axis];
    }
    return tally;
}

TEST_F(Bus_Sharing, NeighbourHonouringTheLockAndTheLibraryNeverCorruptEachOther)
{
    Join("axes=100,-200,300");
    ASSERT_EQ(InitAccelerometer(), GS_OK);
    Start_Neighbour(std::string("--lock --duration ") + CONTENTION_SECONDS, "running");
    const Our_Tally ours = Run_While(neighbour);
    // The result is an optional, and an empty one is unequal to 0, so a neighbour without an exit
    // code fails here too.
    ASSERT_EQ(neighbour.WaitForExit(EXIT_WAIT_MS), 0u);

    std::printf("library: %ld operations, %ld failed, %ld wrong; neighbour: %ld transactions\n", ours.operations,
                ours.failed, ours.wrong, Neighbour_Count("transactions"));
    EXPECT_EQ(ours.wrong, 0);
    // Waiting for the other side's turn must not run into the lock's time limit either, so
    // contention may cost time but no call.
    EXPECT_EQ(ours.failed, 0);
    EXPECT_EQ(Neighbour_Count("wrong_values"), 0);
    EXPECT_EQ(Neighbour_Count("failed"), 0);
    // Both sides ran while the other did; how much is the machine's load, a figure for the benchmarks.
    EXPECT_GT(ours.operations, 0);
    EXPECT_GT(Neighbour_Count("transactions"), 0);
    EXPECT_TRUE(neighbour.WaitForLine("eeprom_check ok", 0));
}

// The counterpart of the test above: same bus and same load, but a neighbour that skips the mutex.
// It shows that the simulated bus can expose mixed transactions at all.
TEST_F(Bus_Sharing, NeighbourIgnoringTheLockCorruptsTransactions)
{
    Join("axes=100,-200,300");
    ASSERT_EQ(InitAccelerometer(), GS_OK);
    Start_Neighbour(std::string("--no-lock --duration ") + CONTENTION_SECONDS, "running");
    const Our_Tally ours = Run_While(neighbour);
    ASSERT_EQ(neighbour.WaitForExit(EXIT_WAIT_MS), 0u);

    const long theirs = Neighbour_Count("wrong_values");
    const bool eeprom_intact = neighbour.WaitForLine("eeprom_check ok", 0);
    std::printf("corruption seen: library %ld wrong values (%ld failed calls of %ld); neighbour %ld wrong values "
                "(%ld failed of %ld); EEPROM %s\n",
                ours.wrong, ours.failed, ours.operations, theirs, Neighbour_Count("failed"),
                Neighbour_Count("transactions"), eeprom_intact ? "intact" : "changed behind the neighbour's back");
    // Timing decides which side suffers, so any one of the three signs is enough.
    EXPECT_TRUE(ours.wrong > 0 || theirs > 0 || !eeprom_intact)
        << "interleaved set-ups never mixed: the lock test above would prove nothing";
}

TEST_F(Bus_Sharing, LockHeldElsewhereTimesTheCallOutWithoutTouchingThePorts)
{
    Port_Log log(bus);
    Join("bus_us=0;log=" + log.Path());
    Start_Neighbour("--hold-ms 4000", "holding");

    // Loading the driver has already written to the log, so only lines after this mark belong to
    // the timed call.
    const size_t mark = log.Lines().size();
    uint8_t value = 0x5A;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_BUSY_TIMEOUT);
    const ULONGLONG waited = GetTickCount64() - start;
    // The lower bound leaves 50 ms for the coarse steps of GetTickCount64. The upper bound lies
    // below the neighbour's 4000 ms hold, so the call must have given up by itself and not been
    // handed the lock.
    EXPECT_GE(waited, 950u);
    EXPECT_LT(waited, 3900u) << "the wait is bounded at 1000 ms";
    EXPECT_EQ(value, 0x5A);
    EXPECT_TRUE(log.Port_Lines(mark).empty());

    ASSERT_TRUE(neighbour.WaitForLine("released", START_WAIT_MS));
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_OK);
    EXPECT_EQ(value, 0xE5);
    EXPECT_EQ(InitAccelerometer(), GS_OK);
}

TEST_F(Bus_Sharing, HolderDyingWithTheLockLeavesItUsable)
{
    Join("bus_us=0");
    Start_Neighbour("--die-holding", "holding");
    // Waiting for the exit first means that the holder is gone before the library asks for the
    // lock. The next test covers a death during the wait.
    ASSERT_TRUE(neighbour.WaitForExit(EXIT_WAIT_MS).has_value());

    uint8_t value = 0;
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_OK);  // takes the abandoned mutex
    EXPECT_EQ(value, 0xE5);
    EXPECT_EQ(G_Sensor_Write(RW_REGISTER, 0x42), GS_OK);
    // Reads the simulated register directly, without the library, so the write is confirmed
    // independently of the library's own read.
    EXPECT_EQ(standin.Peek(RW_REGISTER), 0x42);
}

TEST_F(Bus_Sharing, HolderDyingWhileTheLibraryWaitsHandsTheLockOver)
{
    Join("bus_us=0");
    // The 200 ms hold is well inside the library's 1000 ms limit, so the holder's death, not a
    // timeout, ends the wait.
    Start_Neighbour("--hold-ms 200 --die-holding", "holding");
    uint8_t value = 0;
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_OK);
    EXPECT_EQ(value, 0xE5);
}

TEST_F(Bus_Sharing, ProcessKilledInsideItsPortAccessesDoesNotHangTheBus)
{
    Join("axes=100,-200,300");
    // A few transactions in, inside a port access: holding the bus's lock word and the mutex.
    Start_Neighbour("--lock --duration 60 --hang-in-access 40", "hung in a port access");
    neighbour.Kill();
    int16_t sample = 0;
    for (int i = 0; i < 20; ++i) {
        // Stops at the first failure, since every further round could wait out a time limit of its
        // own.
        ASSERT_EQ(G_Sensor_X_Axis(&sample), GS_OK) << i;
        ASSERT_EQ(sample, 100);
    }
}

TEST_F(Bus_Sharing, MutexCreatedFirstByTheLibraryIsTheOneTheNeighbourTakes)
{
    Join("bus_us=0");
    uint8_t value = 0;
    ASSERT_EQ(G_Sensor_Read(0, &value), GS_OK);  // creates the mutex
    Start_Neighbour("--hold-ms 3000", "holding");
    // No waiting is needed, because the neighbour reports how it got the mutex before it says
    // "holding". "Opened" means that the library's mutex already existed.
    EXPECT_TRUE(neighbour.WaitForLine("mutex opened", 0));
    // The 3000 ms hold outlasts the 1000 ms limit. A timeout here proves that both sides use one
    // mutex; with two separate ones the read would succeed at once.
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_BUSY_TIMEOUT);
    ASSERT_TRUE(neighbour.WaitForLine("released", START_WAIT_MS));
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_OK);
}

TEST_F(Bus_Sharing, MutexCreatedFirstByTheNeighbourIsTheOneTheLibraryTakes)
{
    Join("bus_us=0");
    Library_Release();  // no handle of ours keeps the mutex in being
    Start_Neighbour("--hold-ms 3000", "holding");
    EXPECT_TRUE(neighbour.WaitForLine("mutex created", 0));
    // The read below binds the library again by itself, so no Library_Initial is needed after the
    // release.
    uint8_t value = 0;
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_BUSY_TIMEOUT);
    ASSERT_TRUE(neighbour.WaitForLine("released", START_WAIT_MS));
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_OK);
    EXPECT_EQ(value, 0xE5);
}

TEST_F(Bus_Sharing, MutexThatCannotBeCreatedOrOpenedIsNoFailure)
{
    Join("bus_us=0");
    // The library's own mutex handle has to go first: named kernel objects share one namespace, so
    // CreateEventA would fail while a mutex of that name existed.
    Library_Release();
    // Another kind of object on the mutex's name: creating and opening it both fail.
    HANDLE squatter = CreateEventA(nullptr, TRUE, FALSE, "Global\\Access_SMBUS.HTP.Method");
    ASSERT_NE(squatter, nullptr);
    // These two checks confirm the precondition, so the GS_OK below really comes from an operation
    // that went ahead without a mutex.
    ASSERT_EQ(CreateMutexA(nullptr, FALSE, "Global\\Access_SMBUS.HTP.Method"), nullptr);
    ASSERT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "Global\\Access_SMBUS.HTP.Method"), nullptr);
    uint8_t value = 0;
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_OK);
    EXPECT_EQ(value, 0xE5);
    EXPECT_EQ(InitAccelerometer(), GS_OK);
    Library_Release();
    CloseHandle(squatter);
}

}  // namespace
