#include "capture_soak.h"

#include "axis_watch.h"
#include "capture_rules.h"
#include "child_process.h"
#include "inpout_sim.h"
#include "line_pipe.h"
#include "soak_report.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace halvik::soak {

namespace {

constexpr int kExitHeld = 0;
constexpr int kExitFailed = 1;
constexpr const char *kProgramFile = "gsensor.exe";
constexpr const char *kStandInFile = "inpoutx64.dll";
constexpr uint8_t kRestoredRegisters[] = {0x2C, 0x38, 0x2D};  // BW_RATE, FIFO_CTL, POWER_CTL
constexpr double kRateHz = 200;
// Short runs: a healthy period of the schedule holds a whole one, so runs end by themselves too.
constexpr const char *kRunSeconds = "0.5";
// However slow the bus, a run of a few seconds ends well within this; past it the program hangs.
constexpr DWORD kRunTimeoutMs = 120000;
constexpr DWORD kPipeEndTimeoutMs = 5000;

// The stand-in loaded into the monitor itself: it sets the bus up once, so the
// chaos schedule runs on across the program's runs,
// and peeks the registers without bus traffic.
class StandIn {
public:
    StandIn() : module_(LoadLibraryA((process::OwnFolder() + kStandInFile).c_str())) {
        if (module_ != nullptr) {
            configure_ = Entry<Sim_Configure_Fn>("Sim_Configure");
            peek_ = Entry<Sim_Peek_Register_Fn>("Sim_Peek_Register");
        }
    }
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;
    ~StandIn() {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }

    bool Configure(const std::string &settings) const {
        return configure_ != nullptr && peek_ != nullptr && configure_(settings.c_str()) == 1;
    }

    CaptureRegisters Registers() const {
        CaptureRegisters values{};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = peek_(kRestoredRegisters[i]);
        return values;
    }

private:
    template <typename Function>
    Function Entry(const char *name) const {
        return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
    }

    HMODULE module_;
    Sim_Configure_Fn configure_ = nullptr;
    Sim_Peek_Register_Fn peek_ = nullptr;
};

int Fail(const std::string &why) {
    std::printf("FAIL: %s\nsoak: FAILED\n", why.c_str());
    return kExitFailed;
}

constexpr int kStartAttempts = 3;
constexpr DWORD kStartRetryPauseMs = 200;

// One run of the program to its end; its exit code stays empty when it had to be killed.
std::optional<std::string> RunCapture(const std::string &busSettings, CaptureRun &run) {
    LinePipe out;
    LinePipe err;
    if (out.ChildEnd() == nullptr || err.ChildEnd() == nullptr)
        return std::string("CreatePipe failed");
    process::StartOptions start;
    start.arguments = "capture --rate " + std::to_string(static_cast<int>(kRateHz)) + " --duration " + kRunSeconds +
                      " --format csv";
    start.output = out.ChildEnd();
    start.error = err.ChildEnd();
    process::ChildProcess program;
    // Hundreds of runs a soak: Wine now and then refuses a process start
    // (ERROR_INTERNAL_ERROR) for reasons of its own, which says nothing of capture.
    std::optional<std::string> error;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        error = program.Start(process::OwnFolder() + kProgramFile, {{"HALVIK_INPOUT_SIM", busSettings}}, start);
        if (!error)
            break;
        Sleep(kStartRetryPauseMs);
    }
    if (error)
        return error;
    out.StartReading();
    err.StartReading();
    run.exitCode = program.WaitForExit(kRunTimeoutMs);
    if (!run.exitCode)
        program.Kill();
    out.WaitForEnd(kPipeEndTimeoutMs);
    err.WaitForEnd(kPipeEndTimeoutMs);
    for (ArrivedLine &line : out.Take())
        run.out.push_back(std::move(line.text));
    for (ArrivedLine &line : err.Take())
        run.err.push_back(std::move(line.text));
    return std::nullopt;
}

}  // namespace

int RunCaptureSoak(const SoakOptions &options) {
    const std::string bus = "bus=soak_capture_" + std::to_string(GetCurrentProcessId());
    const std::string chaos = "chaos=" + std::to_string(options.seed) + "," + std::to_string(options.periodMs);
    std::printf("soak: %d s of gsensor capture at %g Hz, %s s a run, in sequence mode with %s\n", options.seconds,
                kRateHz, kRunSeconds, chaos.c_str());
    StandIn standIn;
    if (!standIn.Configure(bus + ";sequence;" + chaos))
        return Fail(std::string("the stand-in ") + kStandInFile + " could not be loaded and set up");

    const int64_t end = NowNs() + options.seconds * 1000000000LL;
    int runs = 0;
    int failedRuns = 0;
    int busFailures = 0;
    int ranToTheEnd = 0;
    uint64_t samples = 0;
    uint64_t gaps = 0;
    uint64_t overruns = 0;
    bool held = true;
    // Capture ends on its first bus failure, so it is started again until the time is up.
    while (NowNs() < end) {
        CaptureRun run;
        run.rateHz = kRateHz;
        run.before = standIn.Registers();
        if (auto error = RunCapture(bus, run))
            return Fail(*error);
        run.after = standIn.Registers();
        const CaptureVerdict verdict = JudgeCaptureRun(run);
        ++runs;
        samples += verdict.samples;
        gaps += verdict.gaps;
        overruns += verdict.overruns;
        if (run.exitCode && *run.exitCode == 1)
            ++busFailures;
        else if (run.exitCode)
            ++ranToTheEnd;
        if (verdict.failures.empty())
            continue;
        held = false;
        ++failedRuns;
        std::printf("run %d:\n", runs);
        for (const std::string &failure : verdict.failures)
            std::printf("  FAIL: %s\n", failure.c_str());
        for (const std::string &line : run.err)
            std::printf("  stderr: %s\n", line.c_str());
        if (run.exitCode)
            std::printf("  exit code: %lu\n", static_cast<unsigned long>(*run.exitCode));
        if (!run.exitCode)
            break;  // a hung program: no point in starting another beside it
    }
    std::printf("capture: %d runs, %d to their end, %d ended by a bus failure, %d failed the rules; %llu samples, "
                "%llu gaps, %llu overruns\n",
                runs, ranToTheEnd, busFailures, failedRuns, static_cast<unsigned long long>(samples),
                static_cast<unsigned long long>(gaps), static_cast<unsigned long long>(overruns));
    // The schedule's quiet start alone holds a whole run.
    if (ranToTheEnd == 0) {
        held = false;
        std::printf("FAIL: no run went to its end without a bus failure\n");
    }
    std::printf("soak: %s\n", held ? "held" : "FAILED");
    std::fflush(stdout);
    return held ? kExitHeld : kExitFailed;
}

}  // namespace halvik::soak
