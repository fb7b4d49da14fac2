// Prints, for each kind of bus transaction, the median wall time the library
// takes per call against the stand-in at its default bus timing, next to the
// stand-in's modelled bus time for that kind, and their ratio.
//   library_bench [transactions per kind]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Halvik_Gsensor.h"
#include "inpout_sim.h"

namespace {

constexpr int DEFAULT_TRANSACTIONS = 2000;
constexpr int WARM_UP_TRANSACTIONS = 50;
constexpr double OVERHEAD_GOAL = 1.02;

struct Kind {
    const char *name;
    int32_t sim_kind;
    std::function<int32_t()> run;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char **argv)
{
    const int transactions = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_TRANSACTIONS;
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
            failures += result != GS_OK;
            wall_us.push_back(static_cast<double>(after.QuadPart - before.QuadPart) * us_per_tick);
        }
        const double median = Median(wall_us);
        const double model = bus_time_us(kind.sim_kind);
        const double ratio = median / model;
        within_goal = within_goal && ratio <= OVERHEAD_GOAL;
        std::printf("%-16s %14.2f %14.2f %8.4f", kind.name, median, model, ratio);
        if (failures != 0)
            std::printf("  (%d calls failed)", failures);
        std::printf("\n");
    }
    std::printf("goal: ratio at most %.2f: %s\n", OVERHEAD_GOAL, within_goal ? "met" : "missed");
    Library_Release();
    return 0;
}
