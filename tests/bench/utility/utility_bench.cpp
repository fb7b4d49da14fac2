// How close the utility's Refresh and axis tick come to the bus time they
// cannot avoid, and what its axis timer costs in CPU time. Prints figures;
// run under Xvfb from the test folder:
//   utility_bench.exe [cpu-seconds]
#include "inpout_sim.h"
#include "utility_session.h"
#include "utility_ui.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace ui = halvik::ui;
using halvik::gui::LaunchOptions;
using halvik::gui::UtilitySession;

namespace {

constexpr int kRefreshRuns = 60;
constexpr int kTickRuns = 300;
constexpr int kRoundTripRuns = 300;
constexpr double kDefaultCpuSeconds = 30.0;
constexpr UINT kAnswerTimeoutMs = 20000;

constexpr int kRefreshByteReads = 30;
constexpr int kTickWordReads = 3;
constexpr double kRefreshGoal = 1.10;
constexpr double kTickGoal = 1.05;
constexpr double kCpuGoalPercent = 1.0;

// The bus model's bit-times at its default 100 kHz, if the stand-in cannot be asked.
constexpr double kByteReadBits = 39;
constexpr double kWordReadBits = 48;
constexpr double kDefaultBusKhz = 100;

double NowUs() {
    static const double ticksPerUs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1e6;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / ticksPerUs;
}

double MedianUs(int runs, const std::function<void()> &action) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = NowUs();
        action();
        times.push_back(NowUs() - start);
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

void SendAndWait(HWND window, UINT message, WPARAM wParam) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window, message, wParam, 0, SMTO_NORMAL, kAnswerTimeoutMs, &ignored);
}

struct BusTimes {
    double byteReadUs;
    double wordReadUs;
    const char *source;
};

// Asked of the stand-in itself, loaded here with its default settings.
BusTimes ModelledBusTimes() {
    SetEnvironmentVariableA("HALVIK_INPOUT_SIM", nullptr);
    HMODULE standIn = LoadLibraryA((ui::OwnFolder() + "inpoutx64.dll").c_str());
    auto busTime = standIn ? reinterpret_cast<Sim_Bus_Time_Us_Fn>(
                                 reinterpret_cast<void *>(GetProcAddress(standIn, "Sim_Bus_Time_Us")))
                           : nullptr;
    BusTimes times{kByteReadBits * 1000 / kDefaultBusKhz, kWordReadBits * 1000 / kDefaultBusKhz, "bit counts"};
    if (busTime != nullptr) {
        times = {busTime(SIM_BUS_BYTE_DATA_READ), busTime(SIM_BUS_WORD_DATA_READ), "the stand-in"};
    }
    if (standIn != nullptr) {
        FreeLibrary(standIn);
    }
    return times;
}

double CpuSeconds(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return -1;
    }
    auto seconds = [](const FILETIME &t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

const char *Verdict(double value, double goal) { return value <= goal ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char **argv) {
    const double cpuSeconds = argc > 1 ? std::atof(argv[1]) : kDefaultCpuSeconds;
    const BusTimes bus = ModelledBusTimes();

    LaunchOptions options;
    options.instantBusWithLog = false;  // the stand-in's own bus timing, no log
    options.ownDesktop = false;         // where a user would see it
    UtilitySession session(options);
    if (!session.StartError().empty()) {
        std::fprintf(stderr, "%s\n", session.StartError().c_str());
        return 1;
    }
    HWND dialog = session.WaitForDialog();
    if (dialog == nullptr) {
        std::fprintf(stderr, "the utility's main dialog did not show\n");
        return 1;
    }
    HWND refresh = session.Control(ui::kRefreshButton);

    std::printf("Halvik_Gsensor_Utility.exe on the stand-in's default bus timing\n");
    std::printf("modelled bus time (from %s): byte-data read %.1f us, word-data read %.1f us\n", bus.source,
                bus.byteReadUs, bus.wordReadUs);

    const double roundTrip = MedianUs(kRoundTripRuns, [&] { SendAndWait(dialog, WM_NULL, 0); });
    std::printf("empty message to the dialog and back: median %8.1f us over %d\n", roundTrip, kRoundTripRuns);

    const double refreshModel = kRefreshByteReads * bus.byteReadUs;
    const double refreshTime = MedianUs(kRefreshRuns, [&] { SendAndWait(refresh, BM_CLICK, 0); });
    std::printf("Refresh (30 byte reads, 31 rows):     median %8.1f us over %d, modelled %8.1f us, "
                "ratio %.3f (goal <= %.2f: %s)\n",
                refreshTime, kRefreshRuns, refreshModel, refreshTime / refreshModel, kRefreshGoal,
                Verdict(refreshTime / refreshModel, kRefreshGoal));

    const double tickModel = kTickWordReads * bus.wordReadUs;
    const double tickTime = MedianUs(kTickRuns, [&] { SendAndWait(dialog, WM_TIMER, ui::kAxisTimerId); });
    std::printf("axis tick (3 word reads, 3 fields):   median %8.1f us over %d, modelled %8.1f us, "
                "ratio %.3f (goal <= %.2f: %s)\n",
                tickTime, kTickRuns, tickModel, tickTime / tickModel, kTickGoal, Verdict(tickTime / tickModel, kTickGoal));

    const double cpuBefore = CpuSeconds(session.Process().Handle());
    const double wallBefore = NowUs();
    Sleep(static_cast<DWORD>(cpuSeconds * 1000));
    const double cpuUsed = CpuSeconds(session.Process().Handle()) - cpuBefore;
    const double wall = (NowUs() - wallBefore) / 1e6;
    const double percent = 100.0 * cpuUsed / wall;
    std::printf("CPU with the axis timer running:      %.3f s in %.1f s = %.2f %% of one core (goal < %.0f %%: %s)\n",
                cpuUsed, wall, percent, kCpuGoalPercent, percent < kCpuGoalPercent ? "met" : "MISSED");

    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    session.WaitForExit();
    return 0;
}
