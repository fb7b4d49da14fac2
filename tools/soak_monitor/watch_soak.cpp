/*
 * Runs gsensor.exe under a chaos schedule and judges what it wrote. Run starts the program on two
 * pipes, waits for the first sample, takes its arrival as the origin of the soak, polls counters
 * and lines until the time is up, then sends Ctrl+C and collects the rest. Only then are the lines
 * read into fields, which Judge needs along with the counter samples, and the failures of both
 * checks make one verdict. Everything gathers in watch_ and run_, so the order of these steps
 * matters.
 */
#include "watch_soak.h"

#include "child_process.h"
#include "axis_watch.h"
#include "console_interrupt.h"
#include "line_pipe.h"
#include "soak_report.h"
#include "watch_rules.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace halvik::soak {

namespace {

constexpr int kExitHeld = 0;
constexpr int kExitFailed = 1;
constexpr const char *kProgramFile = "gsensor.exe";
constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kFirstSampleTimeoutNs = 60000 * kNsPerMs;
constexpr DWORD kPollMs = 50;
// A sample under a slow fault takes up to 4 s before the program sees the stop.
constexpr DWORD kStopTimeoutMs = 15000;
constexpr DWORD kPipeEndTimeoutMs = 5000;
// Ends the program should the monitor itself be gone by then.
constexpr int kDurationBackstopS = 300;
// With no slow fault to explain it, a sample may come this much later than its interval.
constexpr int64_t kLateSlackNs = 1500 * kNsPerMs;

class WatchSoak {
public:
    // The same format goes to the command line and to the parser, so the lines are read in the
    // form that was asked for.
    explicit WatchSoak(const SoakOptions &options) : options_(options), schedule_(options.seed, options.periodMs) {
        watch_.format = options.format;
    }

    int Run() {
        const std::string settings = "chaos=" + std::to_string(options_.seed) + "," + std::to_string(options_.periodMs);
        std::printf("soak: %d s of gsensor watch every %u ms in %s with %s, warm-up %d s\n", options_.seconds,
                    options_.intervalMs, options_.format == WatchFormat::Csv ? "CSV" : "JSON", settings.c_str(),
                    options_.warmupSeconds);
        if (out_.ChildEnd() == nullptr || err_.ChildEnd() == nullptr) {
            return Fail("CreatePipe failed");
        }
        process::StartOptions start;
        // The program's own duration exceeds the soak's by the backstop: a soak of 600 s passes
        // --duration 900, so Ctrl+C normally comes first.
        start.arguments = "watch --init --interval " + std::to_string(options_.intervalMs) + " --format " +
                          (options_.format == WatchFormat::Csv ? "csv" : "json") + " --duration " +
                          std::to_string(options_.seconds + kDurationBackstopS);
        start.output = out_.ChildEnd();
        start.error = err_.ChildEnd();
        // Taken before the start, because it opens the time window of the first sample's fields
        // and also begins the wait for that sample.
        watch_.startedNs = NowNs();
        if (auto error = process_.Start(process::OwnFolder() + kProgramFile, {{"HALVIK_INPOUT_SIM", settings}}, start)) {
            return Fail(*error);
        }
        out_.StartReading();
        err_.StartReading();

        const auto first = WaitForFirstSample();
        if (!first) {
            // Killed before the lines are collected, so that whatever the program said on stderr
            // can be printed with the failure.
            process_.Kill();
            Collect();
            for (const std::string &line : watch_.err) {
                std::printf("  stderr: %s\n", line.c_str());
            }
            return Fail("no sample within " + std::to_string(kFirstSampleTimeoutNs / kNsPerMs / 1000) + " s");
        }
        // The stand-in bound before the first sample: its quiet start is over two periods on.
        run_.checkFromNs = schedule_.period_start_ns(schedule_.period_index(*first) + 2);
        run_.warmedUpNs = *first + options_.warmupSeconds * 1000000000LL;
        // An interval of 100 ms allows 1600 ms without a tick before the silence needs a slow
        // fault to explain it.
        run_.maxQuietNs = options_.intervalMs * kNsPerMs + kLateSlackNs;
        // Read as one block, a sample fails whole when one of its axes is refused.
        run_.refusedAxisFailsSample = true;
        const int64_t end = *first + options_.seconds * 1000000000LL;
        const bool ranToTheEnd = Watch(*first, end);
        // When the program ended early, the judged stretch stops now and not at the planned end,
        // so no ticks are expected from the time after.
        run_.endNs = std::min(end, NowNs());
        // Stop is skipped when the program has already ended, since there is nothing left to
        // interrupt.
        const bool stopped = ranToTheEnd && Stop();
        // The summary and the last samples are written around the stop, so they must be taken in
        // before ReadWatchRun looks at watch_.
        Collect();

        const WatchReading reading = ReadWatchRun(watch_);
        run_.fields = reading.fields;
        SoakVerdict verdict = Judge(schedule_, run_);
        // The schedule's rules and watch's own rules count alike: one failure from either fails
        // the soak.
        verdict.failures.insert(verdict.failures.end(), reading.failures.begin(), reading.failures.end());
        PrintVerdict(run_, verdict);
        PrintWatch(reading);
        if (!ranToTheEnd || !stopped || !verdict.failures.empty()) {
            std::printf("soak: FAILED\n");
            return kExitFailed;
        }
        std::printf("soak: held\n");
        return kExitHeld;
    }

private:
    static int Fail(const std::string &why) {
        std::printf("FAIL: %s\nsoak: FAILED\n", why.c_str());
        return kExitFailed;
    }

    // When the first sample's line came; nothing when none came.
    std::optional<int64_t> WaitForFirstSample() {
        // In CSV the header is the first line, so the first sample is at index 1; in JSON it is at
        // index 0.
        const size_t header = options_.format == WatchFormat::Csv ? 1 : 0;
        for (int64_t now = NowNs(); now - watch_.startedNs < kFirstSampleTimeoutNs; now = NowNs()) {
            Collect();
            if (watch_.out.size() > header) {
                return watch_.out[header].atNs;
            }
            if (!process_.Running()) {
                // Lines may have come between the last Collect and the program's end, so a program
                // that wrote one sample and quit still counts as having started.
                Collect();
                return watch_.out.size() > header ? std::optional<int64_t>(watch_.out[header].atNs) : std::nullopt;
            }
            Sleep(kPollMs);
        }
        return std::nullopt;
    }

    // False when the program ended before it was stopped.
    bool Watch(int64_t origin, int64_t end) {
        // The log is given run_.samples, the list Judge later measures growth from, with the first
        // sample's arrival as its origin.
        CounterLog counters(process_.Handle(), process_.Id(), origin, run_.samples);
        for (int64_t now = NowNs(); now < end; now = NowNs()) {
            if (!process_.Running()) {
                // The program has already ended, so a wait of zero is enough to fetch its code,
                // which CheckEnd then judges as in a full run.
                watch_.exitCode = process_.WaitForExit(0);
                std::printf("FAIL: the program ended %.1f s into the soak\n", Seconds(now - origin));
                Collect();
                return false;
            }
            counters.Poll(now);
            Collect();
            Sleep(kPollMs);
        }
        return true;
    }

    // Asks the program to end and stores its exit code. On either failure it is killed and
    // exitCode stays empty, which makes CheckEnd skip the code and the summary; the false result
    // fails the soak instead.
    bool Stop() {
        if (!InterruptConsole()) {
            // Read before printf, which could overwrite the thread's last error.
            const DWORD error = GetLastError();
            std::printf("FAIL: Ctrl+C could not be sent (error %lu)\n", static_cast<unsigned long>(error));
            process_.Kill();
            return false;
        }
        const auto code = process_.WaitForExit(kStopTimeoutMs);
        if (!code) {
            std::printf("FAIL: the program still ran %lu ms after Ctrl+C\n",
                        static_cast<unsigned long>(kStopTimeoutMs));
            process_.Kill();
            return false;
        }
        watch_.exitCode = *code;
        return true;
    }

    // Takes the lines read so far; once the program has ended, all of them.
    void Collect() {
        // While the program runs, only what has arrived is taken and nothing waits. After its end
        // the pipes get up to 5 s each to deliver their remaining lines, without which the summary
        // could be missed.
        if (!process_.Running()) {
            out_.WaitForEnd(kPipeEndTimeoutMs);
            err_.WaitForEnd(kPipeEndTimeoutMs);
        }
        for (ArrivedLine &line : out_.Take()) {
            watch_.out.push_back(std::move(line));
        }
        for (ArrivedLine &line : err_.Take()) {
            watch_.err.push_back(std::move(line.text));
        }
    }

    void PrintWatch(const WatchReading &reading) const {
        std::printf("watch: %llu samples, %llu failed reads; time stamps kept step with the clock within %lld ms\n",
                    static_cast<unsigned long long>(reading.samples),
                    static_cast<unsigned long long>(reading.failedReads), static_cast<long long>(reading.paceSpreadMs));
        for (const std::string &line : watch_.err) {
            std::printf("  stderr: %s\n", line.c_str());
        }
        if (watch_.exitCode) {
            std::printf("  exit code: %lu\n", static_cast<unsigned long>(*watch_.exitCode));
        }
        std::fflush(stdout);
    }

    SoakOptions options_;
    // Built from the seed and period that Run also puts into HALVIK_INPOUT_SIM, so the verdict is
    // held against the same schedule the program was given.
    sim::ChaosSchedule schedule_;
    WatchRun watch_;
    SoakRun run_;
    // The pipes outlive the program, whose end closes them.
    LinePipe out_;
    LinePipe err_;
    process::ChildProcess process_;
};

}  // namespace

int RunWatchSoak(const SoakOptions &options) {
    // Before the pipes are made: the console's host would inherit them and hold them open.
    if (!OpenOwnConsole()) {
        std::printf("FAIL: no console of its own for Ctrl+C (error %lu)\nsoak: FAILED\n", GetLastError());
        return kExitFailed;
    }
    // The WatchSoak is a temporary, so the program and the pipes are released before the result
    // reaches the caller.
    return WatchSoak(options).Run();
}

}  // namespace halvik::soak
