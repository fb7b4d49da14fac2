// Prints, for each kind of bus transaction, the median wall time the library
// takes per call against the stand-in at its default bus timing, next to the
// stand-in's modelled bus time for that kind, and their ratio. Then what the
// system-wide SMBus mutex costs an uncontended transaction, and both sides'
// transactions per second when the library and the neighbour (honouring the
// mutex) share one simulated bus, against each side's rate alone.
//   library_bench [transactions per kind] [seconds per contention run]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Halvik_Gsensor.h"
#include "inpout_sim.h"
#include "neighbour_process.h"
#include "smbus_host.h"

namespace {

constexpr int DEFAULT_TRANSACTIONS = 2000;
// Made and thrown away before each timed series, so the costs of the first calls stay out of the
// medians.
constexpr int WARM_UP_TRANSACTIONS = 50;
constexpr double OVERHEAD_GOAL = 1.02;
constexpr double DEFAULT_CONTENTION_S = 2.0;
// A round holds three runs (library alone, neighbour alone, both), so at 2 s a run each bus timing
// takes at least 3 x 3 x 2 = 18 s.
constexpr int CONTENTION_ROUNDS = 3;
constexpr double CONTENTION_GOAL = 0.30;  // of each side's rate alone
// Has to stay longer than a contention run: when the neighbour runs alone, the wait for its exit
// spans the whole run, and a wait that gives up counts as a rate of 0.
constexpr DWORD NEIGHBOUR_WAIT_MS = 60000;

// One row of the table. sim_kind must name the same transaction that run performs, or the ratio
// compares two different things.
struct Kind {
    const char *name;
    int32_t sim_kind;
    std::function<int32_t()> run;
};

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. An even
// count averages the middle two: {5, 1, 9, 3} sorts to 1, 3, 5, 9 and gives (3 + 5) / 2 = 4.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Us_Per_Tick()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1e6 / static_cast<double>(frequency.QuadPart);
}

double Now_Us()
{
    // Worked out on the first call only; later calls pay for just the counter read.
    static const double us_per_tick = Us_Per_Tick();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * us_per_tick;
}

// Reads the same register as the byte-data kind in main, so the result can be set against the same
// modelled time. The library must be bound.
double Median_Byte_Read_Us(int transactions)
{
    uint8_t byte = 0;
    for (int i = 0; i < WARM_UP_TRANSACTIONS; ++i)
        G_Sensor_Read(0x2C, &byte);
    std::vector<double> wall_us;
    for (int i = 0; i < transactions; ++i) {
        const double before = Now_Us();
        G_Sensor_Read(0x2C, &byte);
        // The clock is read before push_back runs, so growth of the vector stays out of the
        // measured time.
        wall_us.push_back(Now_Us() - before);
    }
    return Median(wall_us);
}

// What the mutex adds to an uncontended transaction: the library's byte-data
// read with the mutex and without it (an object of another kind squats on its
// name, so the library cannot create or open it and goes on without), and the
// wait and the release timed apart.
void Print_Lock_Cost(int transactions, double model_us)
{
    const double with_lock = Median_Byte_Read_Us(transactions);
    // The binding has to go before the event is created: while a mutex of that name is still open,
    // an event cannot take the name.
    Library_Release();
    HANDLE squatter = CreateEventA(nullptr, TRUE, FALSE, halvik::tools::kSmbusMutexName);
    // GetLastError must be read straight after CreateEventA. A null handle means another kind of
    // object holds the name; ERROR_ALREADY_EXISTS means the event was there before this call.
    const bool squatted = squatter != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
    Library_Initial();
    // The 0 is only a filler: without the name the function returns below before using it.
    const double without_lock = squatted ? Median_Byte_Read_Us(transactions) : 0;
    Library_Release();
    if (squatter != nullptr)
        CloseHandle(squatter);
    // Binds again once the event is closed, so that the library can use the mutex in the
    // contention runs that follow.
    Library_Initial();

    HANDLE mutex = CreateMutexA(nullptr, FALSE, halvik::tools::kSmbusMutexName);
    std::vector<double> wait_us, release_us;
    // Without a mutex the loop is skipped and both lists stay empty, which the printing below
    // checks before taking medians.
    for (int i = 0; mutex != nullptr && i < transactions; ++i) {
        const double before = Now_Us();
        WaitForSingleObject(mutex, INFINITE);
        const double taken = Now_Us();
        ReleaseMutex(mutex);
        wait_us.push_back(taken - before);
        release_us.push_back(Now_Us() - taken);
    }
    if (mutex != nullptr)
        CloseHandle(mutex);

    std::printf("\nSMBus mutex on an uncontended byte-data read (medians of %d)\n", transactions);
    if (!squatted) {
        std::printf("  (the mutex's name could not be taken away: no run without it)\n");
        return;
    }
    // For example 412 us with the mutex and 410 us without give a cost of 2 us; against a modelled
    // 400 us the ratios are 1.0300 and 1.0250.
    const double cost = with_lock - without_lock;
    std::printf("  with the mutex %.2f us, without %.2f us: the mutex costs %.2f us per transaction\n", with_lock,
                without_lock, cost);
    std::printf("  ratio to the modelled bus time: %.4f with the mutex, %.4f without\n", with_lock / model_us,
                without_lock / model_us);
    if (!wait_us.empty())
        std::printf("  timed apart: WaitForSingleObject %.2f us, ReleaseMutex %.2f us\n", Median(wait_us),
                    Median(release_us));
    std::printf("  where it goes: under Wine each of the two calls is a request to the wineserver process and\n"
                "  its reply over a socket, with the context switches both ways; on Windows both stay in the\n"
                "  kernel, about a microsecond together\n");
}

// The library's byte-data reads for as long as the neighbour runs (or for the
// given time when there is none); operations per second.
double Library_Rate(const halvik::neighbour::NeighbourProcess *neighbour, double seconds, int &failures)
{
    uint8_t byte = 0;
    long operations = 0;
    const double start = Now_Us();
    double now = start;
    // With a neighbour its process decides when to stop and seconds is ignored, so the library
    // keeps up its load for the neighbour's whole run.
    while (neighbour != nullptr ? neighbour->Running() : now - start < seconds * 1e6) {
        // Adds 1 for a failed call to a total the caller carries across runs; a failed call still
        // counts as an operation.
        failures += G_Sensor_Read(0x2C, &byte) != GS_OK;
        ++operations;
        now = Now_Us();
    }
    // Divides by the time that really passed, up to the end of the last read: 5000 reads in
    // 2,000,000 us are 2500 per second.
    return operations / ((now - start) / 1e6);
}

// The neighbour's transactions per second over its run; 0 when it did not run.
double Neighbour_Rate(const halvik::neighbour::NeighbourProcess &neighbour, double seconds)
{
    if (!neighbour.WaitForExit(NEIGHBOUR_WAIT_MS).has_value())
        return 0;
    const long transactions = neighbour.Count("transactions").value_or(0);
    // A missing count is taken as 1, so a neighbour that did not report is treated like one that
    // saw wrong values. The rate is returned all the same.
    if (neighbour.Count("wrong_values").value_or(1) != 0 || !neighbour.WaitForLine("eeprom_check ok", 0))
        std::printf("  (the neighbour saw wrong values: the runs are not valid)\n");
    // Uses the duration the neighbour was asked to run for, not a measured one.
    return transactions / seconds;
}

bool Start_Neighbour(halvik::neighbour::NeighbourProcess &neighbour, const std::string &bus, double seconds)
{
    const std::string folder = [] {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string text(path);
        // Keeps the trailing separator. If there is none, npos + 1 wraps to 0 and the folder is
        // empty.
        return text.substr(0, text.find_last_of("\\/") + 1);
    }();
    const auto error = neighbour.Start(folder, "--bus " + bus + " --lock --duration " + std::to_string(seconds));
    if (error) {
        std::printf("  neighbour: %s\n", error->c_str());
        return false;
    }
    // Waiting for this line keeps the neighbour's start-up out of the library's measured time.
    return neighbour.WaitForLine("running", NEIGHBOUR_WAIT_MS);
}

// Both sides alone, then together, on a bus of this timing; each run several
// times in turn, so a change in the machine's load falls on all three alike.
void Print_Contention(const std::string &bus, const char *timing, double seconds)
{
    auto configure = reinterpret_cast<Sim_Configure_Fn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("inpoutx64.dll"), "Sim_Configure")));
    // The neighbour is started with the same bus name; with different names the two would not
    // contend.
    if (configure == nullptr || configure(("bus=" + bus + ";" + timing).c_str()) != 1) {
        std::printf("\ncannot join a shared bus\n");
        return;
    }
    int failures = 0;
    std::vector<double> library_alone, neighbour_alone, library_together, neighbour_together;
    for (int round = 0; round < CONTENTION_ROUNDS; ++round) {
        library_alone.push_back(Library_Rate(nullptr, seconds, failures));
        {
            // The inner scope ends this neighbour's object before the one for the shared run is
            // created.
            halvik::neighbour::NeighbourProcess neighbour;
            if (!Start_Neighbour(neighbour, bus, seconds))
                return;
            neighbour_alone.push_back(Neighbour_Rate(neighbour, seconds));
        }
        halvik::neighbour::NeighbourProcess neighbour;
        if (!Start_Neighbour(neighbour, bus, seconds))
            return;
        // The library's rate comes first because it returns only when the neighbour has ended. The
        // other way round, Neighbour_Rate would wait out the run while the library sat idle.
        library_together.push_back(Library_Rate(&neighbour, seconds, failures));
        neighbour_together.push_back(Neighbour_Rate(neighbour, seconds));
    }
    // Each side is compared with itself: 1200 per second together against 2400 alone is a share of
    // 0.5, printed as 50%.
    const double library_share = Median(library_together) / Median(library_alone);
    const double neighbour_share = Median(neighbour_together) / Median(neighbour_alone);
    std::printf("\nfull contention on a shared bus (%s), medians of %d rounds of %.1f s runs,\n"
                "the neighbour honouring the mutex\n",
                timing, CONTENTION_ROUNDS, seconds);
    std::printf("%-10s %14s %14s %8s\n", "side", "alone /s", "together /s", "share");
    std::printf("%-10s %14.0f %14.0f %7.0f%%\n", "library", Median(library_alone), Median(library_together),
                100 * library_share);
    std::printf("%-10s %14.0f %14.0f %7.0f%%\n", "neighbour", Median(neighbour_alone), Median(neighbour_together),
                100 * neighbour_share);
    if (failures != 0)
        std::printf("(%d library calls failed)\n", failures);
    std::printf("goal: neither side below %.0f%% of its rate alone: %s\n", 100 * CONTENTION_GOAL,
                library_share >= CONTENTION_GOAL && neighbour_share >= CONTENTION_GOAL ? "met" : "missed");
}

}  // namespace

int main(int argc, char **argv)
{
    // Text that is not a number becomes 0 and is raised to 1, so the medians have at least one
    // value.
    const int transactions = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_TRANSACTIONS;
    const double contention_s = argc > 2 ? std::max(0.5, std::atof(argv[2])) : DEFAULT_CONTENTION_S;
    if (Library_Initial() != 1 || InitAccelerometer() != GS_OK) {
        std::fprintf(stderr, "library_bench: no stand-in bound (is inpoutx64.dll beside the program?)\n");
        return 1;
    }
    const auto bus_time_us = reinterpret_cast<Sim_Bus_Time_Us_Fn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("inpoutx64.dll"), "Sim_Bus_Time_Us")));
    if (bus_time_us == nullptr) {
        std::fprintf(stderr, "library_bench: the bound inpoutx64.dll is not the stand-in\n");
        return 1;
    }

    uint8_t byte = 0;
    int16_t sample = 0;
    // The lambdas below capture these three by reference, so they must outlive kinds. written goes
    // up with each write and wraps from 255 to 0.
    uint8_t written = 0;
    const std::vector<Kind> kinds = {
        {"byte-data read", SIM_BUS_BYTE_DATA_READ, [&] { return G_Sensor_Read(0x2C, &byte); }},
        {"word-data read", SIM_BUS_WORD_DATA_READ, [&] { return G_Sensor_X_Axis(&sample); }},
        {"byte-data write", SIM_BUS_BYTE_DATA_WRITE, [&] { return G_Sensor_Write(0x38, written++); }},
    };

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const double us_per_tick = 1e6 / static_cast<double>(frequency.QuadPart);

    std::printf("%d transactions per kind, stand-in at its default bus timing\n", transactions);
    std::printf("%-16s %14s %14s %8s\n", "kind", "median wall us", "model bus us", "ratio");
    bool within_goal = true;
    for (const Kind &kind : kinds) {
        for (int i = 0; i < WARM_UP_TRANSACTIONS; ++i)
            kind.run();
        std::vector<double> wall_us;
        wall_us.reserve(transactions);
        int failures = 0;
        for (int i = 0; i < transactions; ++i) {
            LARGE_INTEGER before, after;
            QueryPerformanceCounter(&before);
            const int32_t result = kind.run();
            QueryPerformanceCounter(&after);
            // Checked after the second counter read, so only the call is timed. Times of failed
            // calls stay in the median, and their number is printed beside it.
            failures += result != GS_OK;
            wall_us.push_back(static_cast<double>(after.QuadPart - before.QuadPart) * us_per_tick);
        }
        const double median = Median(wall_us);
        const double model = bus_time_us(kind.sim_kind);
        const double ratio = median / model;
        // One kind over the limit settles the verdict for all of them.
        within_goal = within_goal && ratio <= OVERHEAD_GOAL;

        std::printf("%-16s %14.2f %14.2f %8.4f", kind.name, median, model, ratio);
        if (failures != 0)
            std::printf("  (%d calls failed)", failures);
        std::printf("\n");
    }
    std::printf("goal: ratio at most %.2f: %s\n", OVERHEAD_GOAL, within_goal ? "met" : "missed");

    // Runs before Print_Contention, which changes the bus timing; the modelled time here belongs
    // to the default one.
    Print_Lock_Cost(transactions, bus_time_us(SIM_BUS_BYTE_DATA_READ));
    // The process id gives benchmarks running at the same time separate buses.
    const std::string bus = "bench-" + std::to_string(GetCurrentProcessId());
    Print_Contention(bus, "bus_khz=100", contention_s);
    Print_Contention(bus, "bus_us=0", contention_s);
    Library_Release();
    // Missed goals show only in the printed text, not in the exit code.
    return 0;
}
