// How close the utility's Refresh and axis tick come to the bus time they
// cannot avoid, and what its axis timer costs in CPU time. Prints figures;
// run under Xvfb from the test folder:
//   utility_bench.exe [cpu-seconds] [--virtual-desktop]
#include "child_process.h"
#include "inpout_sim.h"
#include "polling.h"
#include "test_desktop.h"
#include "utility_session.h"
#include "utility_ui.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace process = halvik::process;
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

// Runs everything once more on a Wine virtual desktop and prints both.
constexpr const char *kVirtualDesktopOption = "--virtual-desktop";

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
    HMODULE standIn = LoadLibraryA((process::OwnFolder() + "inpoutx64.dll").c_str());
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

double Seconds(const FILETIME &t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
}

// Kernel and user time of all the process's threads. Summed thread by thread:
// Wine does not keep GetProcessTimes of another process up to date.
double CpuSeconds(DWORD processId) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    double total = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId) {
            continue;
        }
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        FILETIME created, exited, kernel, user;
        if (thread != nullptr && GetThreadTimes(thread, &created, &exited, &kernel, &user)) {
            total += Seconds(kernel) + Seconds(user);
        }
        if (thread != nullptr) {
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
    return total;
}

struct Operations {
    double refreshUs;
    double tickUs;
};

// Median times of one Refresh click and one axis tick, each sent to the dialog
// and answered once its handler has returned.
Operations MeasureOperations(const UtilitySession &session) {
    HWND dialog = session.Dialog();
    HWND refresh = session.Control(ui::kRefreshButton);
    return {MedianUs(kRefreshRuns, [&] { SendAndWait(refresh, BM_CLICK, 0); }),
            MedianUs(kTickRuns, [&] { SendAndWait(dialog, WM_TIMER, ui::kAxisTimerId); })};
}

bool Started(UtilitySession &session) {
    if (!session.StartError().empty()) {
        std::fprintf(stderr, "%s\n", session.StartError().c_str());
        return false;
    }
    if (session.WaitForDialog() == nullptr) {
        std::fprintf(stderr, "the utility's main dialog did not show\n");
        return false;
    }
    return true;
}

const char *Verdict(double value, double goal) { return value <= goal ? "met" : "MISSED"; }

struct Figures {
    Operations timed{};
    double roundTrip = 0;
    double cpuUsed = 0;
    double cpuWall = 0;
    Operations instant{};
    Operations instantHidden{};
    double clearOnly = 0;
};

// All figures of one place the program runs in; false if it did not start.
bool Measure(LaunchOptions options, double cpuSeconds, Figures &figures) {
    options.instantBusWithLog = false;  // the stand-in's own bus timing, no log
    {
        UtilitySession session(options);
        if (!Started(session)) {
            return false;
        }
        HWND dialog = session.Dialog();
        figures.roundTrip = MedianUs(kRoundTripRuns, [&] { SendAndWait(dialog, WM_NULL, 0); });
        figures.timed = MeasureOperations(session);

        const double cpuBefore = CpuSeconds(session.Process().Id());
        const double wallBefore = NowUs();
        Sleep(static_cast<DWORD>(cpuSeconds * 1000));
        figures.cpuUsed = CpuSeconds(session.Process().Id()) - cpuBefore;
        figures.cpuWall = (NowUs() - wallBefore) / 1e6;
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        session.WaitForExit();
    }

    // The same operations with the bus taking no time: what is left is the
    // program's own work and the message round trip; then once more with the
    // dialog hidden, which leaves out painting.
    options.simSettings = "bus_us=0";
    {
        UtilitySession session(options);
        if (!Started(session)) {
            return false;
        }
        figures.instant = MeasureOperations(session);
        ShowWindowAsync(session.Dialog(), SW_HIDE);
        ui::WaitUntil([&] { return !IsWindowVisible(session.Dialog()); }, kAnswerTimeoutMs);
        figures.instantHidden = MeasureOperations(session);
        PostMessageA(session.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
        session.WaitForExit();
    }

    // A refresh whose read of register 0 fails: it only clears the view, paints
    // it empty and makes that one read, so the rows' share shows by difference.
    options.simSettings = "bus_us=0;nack_register=0";
    {
        UtilitySession session(options);
        if (!Started(session)) {
            return false;
        }
        HWND refresh = session.Control(ui::kRefreshButton);
        figures.clearOnly = MedianUs(kRefreshRuns, [&] { SendAndWait(refresh, BM_CLICK, 0); });
        PostMessageA(session.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
        session.WaitForExit();
    }
    return true;
}

void Print(const Figures &f, double refreshModel, double tickModel) {
    const double refreshRatio = f.timed.refreshUs / refreshModel;
    const double tickRatio = f.timed.tickUs / tickModel;
    const double cpuPercent = 100.0 * f.cpuUsed / f.cpuWall;
    std::printf("%-38s %12s %12s %8s %8s\n", "operation", "median us", "modelled us", "ratio", "goal");
    std::printf("%-38s %12.1f %12.1f %8.3f %8s  %s\n", "Refresh (30 byte reads, 31 rows)", f.timed.refreshUs,
                refreshModel, refreshRatio, "<= 1.10", Verdict(refreshRatio, kRefreshGoal));
    std::printf("%-38s %12.1f %12.1f %8.3f %8s  %s\n", "axis tick (3 word reads, 3 fields)", f.timed.tickUs,
                tickModel, tickRatio, "<= 1.05", Verdict(tickRatio, kTickGoal));
    std::printf("\nwhere the time goes (medians):\n");
    std::printf("  empty message to the dialog and back         %10.1f us\n", f.roundTrip);
    std::printf("  Refresh with an instant bus                  %10.1f us\n", f.instant.refreshUs);
    std::printf("  Refresh with an instant bus, dialog hidden   %10.1f us\n", f.instantHidden.refreshUs);
    std::printf("  Refresh that only clears and repaints        %10.1f us\n", f.clearOnly);
    std::printf("  axis tick with an instant bus                %10.1f us\n", f.instant.tickUs);
    std::printf("  axis tick with an instant bus, dialog hidden %10.1f us\n", f.instantHidden.tickUs);
    std::printf("\nCPU with the axis timer running: %.3f s in %.1f s = %.2f %% of one core (goal < %.0f %%: %s)\n",
                f.cpuUsed, f.cpuWall, cpuPercent, kCpuGoalPercent, cpuPercent < kCpuGoalPercent ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char **argv) {
    double cpuSeconds = kDefaultCpuSeconds;
    bool alsoVirtualDesktop = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kVirtualDesktopOption) == 0) {
            alsoVirtualDesktop = true;
        } else {
            cpuSeconds = std::atof(argv[i]);
        }
    }
    const BusTimes bus = ModelledBusTimes();
    const double refreshModel = kRefreshByteReads * bus.byteReadUs;
    const double tickModel = kTickWordReads * bus.wordReadUs;

    LaunchOptions options;
    options.ownDesktop = false;  // where a user would see it
    Figures shown;
    if (!Measure(options, cpuSeconds, shown)) {
        return 1;
    }
    std::printf("Halvik_Gsensor_Utility.exe on the stand-in's default bus timing\n");
    std::printf("modelled bus time (from %s): byte-data read %.1f us, word-data read %.1f us\n\n", bus.source,
                bus.byteReadUs, bus.wordReadUs);
    Print(shown, refreshModel, tickModel);
    if (!alsoVirtualDesktop) {
        return 0;
    }

    // Windows there are not managed by the X side: what is left is closer to
    // the program's own cost. This thread moves there for good, so it comes last.
    if (!halvik::gui::EnterTestDesktop()) {
        std::fprintf(stderr, "the virtual desktop could not be entered\n");
        return 1;
    }
    options.ownDesktop = true;
    Figures onVirtualDesktop;
    if (!Measure(options, cpuSeconds, onVirtualDesktop)) {
        return 1;
    }
    std::printf("\n--- the same on a Wine virtual desktop (%s option; not where a user would see it) ---\n",
                kVirtualDesktopOption);
    Print(onVirtualDesktop, refreshModel, tickModel);
    return 0;
}
