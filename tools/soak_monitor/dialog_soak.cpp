/*
 * Runs the dialog under a fault schedule that this side rebuilds from the same seed and period the
 * child gets in its environment, so a text on screen can be held against the fault active when it
 * was written. Run starts the program, waits for its window and sets the time marks in run_; Watch
 * then adds field texts and counter samples to run_ until the end time. Judge works from run_ and
 * the schedule alone, so both must be complete before it is called.
 */
#include "dialog_soak.h"

#include "child_process.h"
#include "axis_watch.h"
#include "polling.h"
#include "soak_report.h"
#include "utility_ui.h"
#include "window_lookup.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace halvik::soak {

namespace {

constexpr int kExitHeld = 0;
constexpr int kExitFailed = 1;
constexpr DWORD kDialogTimeoutMs = 60000;
constexpr DWORD kCloseTimeoutMs = 30000;
constexpr DWORD kLookIntervalMs = 100;

class DialogSoak {
public:
    explicit DialogSoak(const SoakOptions &options) : options_(options), schedule_(options.seed, options.periodMs) {}

    int Run() {
        const std::string settings = "chaos=" + std::to_string(options_.seed) + "," + std::to_string(options_.periodMs);
        std::printf("soak: %d s of the dialog with %s, warm-up %d s\n", options_.seconds, settings.c_str(),
                    options_.warmupSeconds);
        if (auto error = process_.Start(process::OwnFolder() + ui::kProgramFile, {{"HALVIK_INPOUT_SIM", settings}})) {
            std::printf("FAIL: %s\n", error->c_str());
            return kExitFailed;
        }
        HWND dialog = nullptr;
        // Also gives up once the program has ended, so a crash at start does not cost the full
        // timeout; dialog then stays null and takes the same failure path.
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
        // When Watch stops early the present time is the smaller one, so the rules ask for no
        // ticks from time that nobody watched.
        run_.endNs = std::min(end, NowNs());

        const SoakVerdict verdict = Judge(schedule_, run_);
        // A failed watch skips the close: a dead or hung dialog would not act on the message, and
        // the wait would run for nothing.
        const bool closed = watched && Close(dialog);
        PrintVerdict(run_, verdict);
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
        CounterLog counters(process_.Handle(), process_.Id(), shown, run_.samples);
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
                // An empty text is no observation. The two times bracket the moment the text was
                // written, which the rules need to pick the periods it may belong to.
                if (!look.texts[index].empty()) {
                    run_.fields.push_back({axis, look.sinceNs[index], look.atNs, look.texts[index]});
                }
            }
            counters.Poll(now);
            Sleep(kLookIntervalMs);
        }
        return true;
    }

    bool Close(HWND dialog) {
        // Posted rather than sent, so a dialog that hangs cannot block the monitor; the wait below
        // sets the limit instead.
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        if (!process_.WaitForExit(kCloseTimeoutMs)) {
            std::printf("FAIL: the program still ran %lu ms after its dialog was closed\n",
                        static_cast<unsigned long>(kCloseTimeoutMs));
            process_.Kill();
            return false;
        }
        return true;
    }

    SoakOptions options_;
    sim::ChaosSchedule schedule_;
    process::ChildProcess process_;
    // CounterLog appends to its samples through a reference while Watch runs.
    SoakRun run_;
};

}  // namespace

int RunDialogSoak(const SoakOptions &options) {
    return DialogSoak(options).Run();
}

}  // namespace halvik::soak
