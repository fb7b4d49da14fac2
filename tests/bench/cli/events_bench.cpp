// Prints how long after the device latched a tap `gsensor events --interval 5` saw it:
// the command runs in this process on the stand-in, once for each of N scripted single
// taps on z (default 50). Every output period divides 5 ms, so the device's samples and
// the polls would keep one phase for good: each run starts measuring anew and begins
// polling a different fraction of the interval later, so the taps meet every phase. A
// tap's latch time comes from Sim_Event_Time_Us (device time, from the start of
// measuring); the notice is the end of the poll that read it, on the same performance
// counter. Device time 0 is taken as the start of the write that started measuring,
// which the stand-in applies at that write's end: a delay is at most that write's time
// too long.
// Goal: median within half the interval + 1.5 ms, worst within the interval + 3 ms.
//   events_bench [taps] [plain]    plain: without the raised timing, to compare
#include <windows.h>

#include "Console.h"
#include "EventList.h"
#include "EventsCommand.h"
#include "Halvik_Gsensor.h"
#include "LibrarySensorBus.h"
#include "StopSignal.h"
#include "WindowsCaptureTiming.h"
#include "inpout_sim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int DEFAULT_TAPS = 50;
constexpr int MOST_TAPS = 1000;
constexpr uint32_t INTERVAL_MS = 5;
constexpr double GOLDEN = 0.6180339887; // spreads run i's start over the interval
// A start of measuring that took longer than this (the machine was busy) leaves device time 0
// too loose to judge a delay of a few ms by: that run is made again.
constexpr double LOOSEST_START_US = 1000;
constexpr uint8_t SINGLE_TAP = 0x40;

double NowUs()
{
    static const double usPerTick = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return 1e6 / static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * usPerTick;
}

template <typename Function>
Function Resolve(const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("inpoutx64.dll"), name)));
}

// The library's exports with the binding held by the benchmark; each poll that reads a
// tap notes when it ended and when the device latched that tap.
class NoticingBus : public LibrarySensorBus
{
public:
    explicit NoticingBus(Sim_Event_Time_Us_Fn eventTimeUs) : eventTimeUs_(eventTimeUs) {}

    bool Bind() override { return true; }
    void Release() override {}
    BusResult ReadEvents(uint8_t& intSource, uint8_t& actTapStatus) override
    {
        const BusResult result = LibrarySensorBus::ReadEvents(intSource, actTapStatus);
        const double endUs = NowUs();
        ++polls;
        if (result.Ok() && (intSource & SINGLE_TAP) != 0) {
            noticedUs = endUs;
            latchedUs = static_cast<double>(eventTimeUs_(SIM_EVENT_SINGLE_TAP));
        }
        return result;
    }

    double noticedUs = -1; // host time
    double latchedUs = -1; // device time
    uint64_t polls = 0;

private:
    Sim_Event_Time_Us_Fn eventTimeUs_;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    const int taps = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, MOST_TAPS) : DEFAULT_TAPS;
    SetEnvironmentVariableA("HALVIK_INPOUT_SIM", nullptr); // the stand-in's defaults: 100 kHz
    if (Library_Initial() != 1) {
        std::fprintf(stderr, "events_bench: no stand-in bound (is inpoutx64.dll beside the program?)\n");
        return 1;
    }
    const auto configure = Resolve<Sim_Configure_Fn>("Sim_Configure");
    const auto eventTimeUs = Resolve<Sim_Event_Time_Us_Fn>("Sim_Event_Time_Us");
    if (configure == nullptr || eventTimeUs == nullptr) {
        std::fprintf(stderr, "events_bench: the bound inpoutx64.dll is not the stand-in\n");
        return 1;
    }
    // One tap, 300 ms into each start of measuring: events has enabled it by then, unless the
    // machine held the program up that long (that run then sees no tap and is made again).
    if (configure("rest=0,0,1000;no_noise;tap=z@0.3") != 1) {
        std::fprintf(stderr, "events_bench: the stand-in refused the tap\n");
        return 1;
    }
    // 100 Hz, standby; tap_threshold 3 g, tap_duration 10 ms, tap_latency 50 ms, tap_window 200 ms, on z.
    const uint8_t setup[][2] = {{0x2D, 0x00}, {0x2C, 0x0A}, {0x1D, 48}, {0x21, 16},
                                {0x22, 40},   {0x23, 160},  {0x2A, 0x01}, {0x2E, 0x00}};
    for (const auto& write : setup) {
        if (G_Sensor_Write(write[0], write[1]) != GS_OK) {
            std::fprintf(stderr, "events_bench: setting register %u failed\n", write[0]);
            return 1;
        }
    }

    EventsOptions options;
    std::string error;
    options.events = *ParseEventList("single_tap", false, error);
    options.count = 1;
    options.durationS = 1;
    options.intervalMs = INTERVAL_MS;
    options.format = OutputFormat::Csv;
    StopSignal stop;
    WindowsCaptureTiming raisedTiming; // as gsensor.exe raises it
    NoCaptureTiming plainTiming;
    const bool plain = argc > 2 && std::string(argv[2]) == "plain";
    CaptureTiming& timing = plain ? static_cast<CaptureTiming&>(plainTiming) : raisedTiming;
    std::vector<double> delaysMs;
    double widestStartUs = 0;
    uint64_t polls = 0;
    int loose = 0;
    int missed = 0;
    std::string summary;
    for (int run = 0; run < taps; ++run) {
        NoticingBus bus(eventTimeUs);
        std::ostringstream out, err;
        const Console console{out, err};
        if (G_Sensor_Write(0x2D, 0x00) != GS_OK) {
            std::fprintf(stderr, "events_bench: standby failed\n");
            return 1;
        }
        const double beforeUs = NowUs();
        if (G_Sensor_Write(0x2D, 0x08) != GS_OK) {
            std::fprintf(stderr, "events_bench: starting measurement failed\n");
            return 1;
        }
        const double afterUs = NowUs();
        if (afterUs - beforeUs > LOOSEST_START_US) {
            ++loose;
            --run;
            continue;
        }
        widestStartUs = std::max(widestStartUs, afterUs - beforeUs);
        double fraction = run * GOLDEN;
        fraction -= static_cast<int>(fraction);
        const double beginUs = afterUs + fraction * INTERVAL_MS * 1000.0;
        while (NowUs() < beginUs) {
        }
        const ExitCode code = RunEvents(bus, console, options, stop, timing);
        if (code != EXIT_SUCCESS_CODE) {
            std::fprintf(stderr, "events_bench: run %d: exit %d\n%s", run, static_cast<int>(code), err.str().c_str());
            return 1;
        }
        if (bus.noticedUs < 0) {
            ++missed;
            --run;
            continue;
        }
        delaysMs.push_back((bus.noticedUs - (beforeUs + bus.latchedUs)) / 1000.0);
        polls += bus.polls;
        summary = err.str();
    }
    Library_Release();

    const double medianMs = Median(delaysMs);
    const double worstMs = *std::max_element(delaysMs.begin(), delaysMs.end());
    const double bestMs = *std::min_element(delaysMs.begin(), delaysMs.end());
    std::vector<double> sorted = delaysMs;
    std::sort(sorted.begin(), sorted.end());
    const double p90Ms = sorted[sorted.size() * 9 / 10];
    const double medianGoalMs = INTERVAL_MS / 2.0 + 1.5;
    const double worstGoalMs = INTERVAL_MS + 3.0;
    std::printf("events --interval %u over %d scripted taps (stand-in, 100 Hz, 100 kHz bus)%s\n", INTERVAL_MS, taps,
                plain ? ", timing not raised" : "");
    std::printf("  notice delay after the latch: median %.2f ms (goal <= %.1f: %s), worst %.2f ms (goal <= %.1f: "
                "%s), 90th percentile %.2f ms, best %.2f ms\n",
                medianMs, medianGoalMs, medianMs <= medianGoalMs ? "met" : "MISSED", worstMs, worstGoalMs,
                worstMs <= worstGoalMs ? "met" : "MISSED", p90Ms, bestMs);
    std::printf("  device time 0 known within %.3f ms at worst (the write that started measuring; %d runs made "
                "again for a slower one, %d for a tap latched before events enabled it); %llu polls in all\n",
                widestStartUs / 1000.0, loose, missed, static_cast<unsigned long long>(polls));
    std::printf("  the last run's summary: %s", summary.c_str());
    return 0;
}
