// Soaks the utility's dialog on the stand-in with chaos on, and says whether it
// held up:
//   halvik_soak_monitor --seconds N [--seed S] [--period-ms P] [--warmup-s W]
// Starts Halvik_Gsensor_Utility.exe from its own folder with
// HALVIK_INPOUT_SIM=chaos=S,P, watches the X, Y and Z fields and the process's
// memory, handles, GDI and USER objects for N seconds after the dialog shows,
// closes the dialog and exits 0 when every rule held, 1 when one failed, 2 on
// bad arguments.
#include "app_process.h"
#include "axis_watch.h"
#include "chaos_schedule.h"
#include "polling.h"
#include "process_counters.h"
#include "soak_rules.h"
#include "utility_ui.h"
#include "window_lookup.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace halvik;
using namespace halvik::soak;

constexpr int kExitHeld = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr DWORD kDialogTimeoutMs = 60000;
constexpr DWORD kCloseTimeoutMs = 30000;
constexpr DWORD kLookIntervalMs = 100;
constexpr int64_t kSampleIntervalNs = 1000 * 1000000LL;
constexpr int64_t kReportIntervalNs = 60 * 1000000000LL;
constexpr uint64_t kDefaultSeed = 20261215;

struct Options {
    int seconds = 0;
    uint64_t seed = kDefaultSeed;
    uint32_t periodMs = sim::ChaosSchedule::DEFAULT_PERIOD_MS;
    int warmupSeconds = -1;  // by default a quarter of the run, 10 to 60 s
};

bool ParseOptions(int argc, char **argv, Options &options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        char *end = nullptr;
        const unsigned long long value = std::strtoull(argv[i + 1], &end, 10);
        if (*end != '\0') {
            return false;
        }
        if (std::strcmp(argv[i], "--seconds") == 0) {
            options.seconds = static_cast<int>(value);
        } else if (std::strcmp(argv[i], "--seed") == 0) {
            options.seed = value;
        } else if (std::strcmp(argv[i], "--period-ms") == 0) {
            options.periodMs = static_cast<uint32_t>(value);
        } else if (std::strcmp(argv[i], "--warmup-s") == 0) {
            options.warmupSeconds = static_cast<int>(value);
        } else {
            return false;
        }
    }
    if (options.warmupSeconds < 0) {
        options.warmupSeconds = std::max(10, std::min(60, options.seconds / 4));
    }
    return argc % 2 == 1 && options.seconds > 0 && options.periodMs > 0 && options.warmupSeconds < options.seconds;
}

double Seconds(int64_t ns) {
    return static_cast<double>(ns) / 1e9;
}

void PrintCounters(const char *label, double atSeconds, const ProcessCounters &counters) {
    std::printf("%-9s %7.1f s  private %8.1f KiB  handles %4u  GDI %4u  USER %4u\n", label, atSeconds,
                static_cast<double>(counters.privateBytes) / 1024.0, counters.handles, counters.gdiObjects,
                counters.userObjects);
}

void PrintGrowth(const char *name, const Growth &growth, double unit) {
    std::printf("  %-13s after warm-up %10.1f  at the end %10.1f  peak %10.1f\n", name,
                static_cast<double>(growth.baseline) / unit, static_cast<double>(growth.final) / unit,
                static_cast<double>(growth.peak) / unit);
}

class Soak {
public:
    explicit Soak(const Options &options) : options_(options), schedule_(options.seed, options.periodMs) {}

    int Run() {
        const std::string settings = "chaos=" + std::to_string(options_.seed) + "," + std::to_string(options_.periodMs);
        std::printf("soak: %d s of the dialog with %s, warm-up %d s\n", options_.seconds, settings.c_str(),
                    options_.warmupSeconds);
        if (auto error = process_.Start(ui::OwnFolder() + ui::kProgramFile, {{"HALVIK_INPOUT_SIM", settings}})) {
            std::printf("FAIL: %s\n", error->c_str());
            return kExitFailed;
        }
        HWND dialog = nullptr;
        ui::WaitUntil(
            [&] { return (dialog = ui::FindMainDialog(process_.Id(), true)) != nullptr || !process_.Running(); },
            kDialogTimeoutMs);
        if (dialog == nullptr) {
            std::printf("FAIL: no main dialog within %lu ms\n", static_cast<unsigned long>(kDialogTimeoutMs));
            return kExitFailed;
        }
        const int64_t shown = NowNs();
        // The stand-in bound while the dialog started: its quiet start is over two periods on.
        run_.checkFromNs = schedule_.period_start_ns(schedule_.period_index(shown) + 2);
        run_.warmedUpNs = shown + options_.warmupSeconds * 1000000000LL;
        const int64_t end = shown + options_.seconds * 1000000000LL;
        const bool watched = Watch(dialog, shown, end);
        run_.endNs = std::min(end, NowNs());

        const SoakVerdict verdict = Judge(schedule_, run_);
        const bool closed = watched && Close(dialog);
        Report(verdict);
        if (!watched || !closed || !verdict.failures.empty()) {
            std::printf("soak: FAILED\n");
            return kExitFailed;
        }
        std::printf("soak: held\n");
        return kExitHeld;
    }

private:
    // False when the process died or stopped answering.
    bool Watch(HWND dialog, int64_t shown, int64_t end) {
        AxisWatch watch(dialog);
        int64_t nextSample = shown;
        int64_t nextReport = shown;
        for (int64_t now = NowNs(); now < end; now = NowNs()) {
            if (!process_.Running()) {
                std::printf("FAIL: the program ended %.1f s into the soak\n", Seconds(now - shown));
                return false;
            }
            const AxisLook look = watch.Look();
            if (!look.answered) {
                std::printf("FAIL: the dialog did not answer %.1f s into the soak\n", Seconds(now - shown));
                return false;
            }
            for (int axis = 0; axis < kAxisCount; ++axis) {
                const auto index = static_cast<size_t>(axis);
                if (!look.texts[index].empty()) {
                    run_.fields.push_back({axis, look.sinceNs[index], look.atNs, look.texts[index]});
                }
            }
            if (now >= nextSample) {
                if (const auto counters = SampleCounters(process_.Handle(), process_.Id())) {
                    run_.samples.push_back({now, *counters});
                    if (now >= nextReport) {
                        PrintCounters("sample", Seconds(now - shown), *counters);
                        std::fflush(stdout);
                        nextReport += kReportIntervalNs;
                    }
                }
                nextSample += kSampleIntervalNs;
            }
            Sleep(kLookIntervalMs);
        }
        return true;
    }

    bool Close(HWND dialog) {
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        if (!process_.WaitForExit(kCloseTimeoutMs)) {
            std::printf("FAIL: the program still ran %lu ms after its dialog was closed\n",
                        static_cast<unsigned long>(kCloseTimeoutMs));
            process_.Kill();
            return false;
        }
        return true;
    }

    void Report(const SoakVerdict &verdict) const {
        if (!run_.samples.empty()) {
            PrintCounters("last", Seconds(run_.samples.back().atNs - run_.samples.front().atNs),
                          run_.samples.back().counters);
        }
        std::printf("counters (%zu samples; baseline and end are the medians of memory and the floors of objects):\n",
                    run_.samples.size());
        PrintGrowth("private KiB", verdict.privateBytes, 1024.0);
        PrintGrowth("handles", verdict.handles, 1.0);
        PrintGrowth("GDI objects", verdict.gdiObjects, 1.0);
        PrintGrowth("USER objects", verdict.userObjects, 1.0);
        std::printf("fields: %d numbers and %d \"?\" seen; longest stretch without a tick no fault explains: %lld ms\n",
                    verdict.numbersSeen, verdict.questionMarksSeen, static_cast<long long>(verdict.longestQuietMs));
        std::printf("periods judged:");
        for (int state = 0; state < sim::CHAOS_STATE_COUNT; ++state) {
            std::printf(" %s %d", sim::chaos_state_name(static_cast<sim::ChaosState>(state)),
                        verdict.periodsByState[state]);
        }
        std::printf("\n");
        for (const std::string &failure : verdict.failures) {
            std::printf("FAIL: %s\n", failure.c_str());
        }
        std::fflush(stdout);
    }

    Options options_;
    sim::ChaosSchedule schedule_;
    ui::AppProcess process_;
    SoakRun run_;
};

}  // namespace

int main(int argc, char **argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: halvik_soak_monitor --seconds N [--seed S] [--period-ms P] [--warmup-s W]\n");
        return kExitUsage;
    }
    return Soak(options).Run();
}
