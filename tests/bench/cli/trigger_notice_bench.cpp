// Prints how late capture --trigger notices a trigger: 50 taps scripted on the stand-in in
// this process, the procedure polling FIFO_STATUS every 5 ms at 100 Hz, and for each the time
// from the sample the device triggered on (the stand-in's own record of it, in its device
// time) to the middle of the FIFO_STATUS read that first showed it; median and worst against
// the goal of half the interval + 1.5 ms and the interval + 3 ms.
//   trigger_notice_bench [taps]
#include <windows.h>

#include "LibrarySensorBus.h"
#include "PacingClock.h"
#include "RegisterKeeper.h"
#include "StopSignal.h"
#include "TriggerCapture.h"
#include "inpout_sim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int DEFAULT_TAPS = 50;
constexpr double INTERVAL_MS = 5;
constexpr double TAP_SPACING_S = 0.5; // room for the drain and the re-arming between taps
constexpr uint8_t POWER_CTL = 0x2D;
constexpr uint8_t FIFO_CTL = 0x38;
constexpr uint8_t FIFO_STATUS = 0x39;
constexpr uint8_t MEASURE = 0x08;
constexpr uint8_t TRIGGERED = 0x80;

double NowMs()
{
    static const double msPerTick = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return 1e3 / static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * msPerTick;
}

// The library's bus, noting when measuring began and when a status first showed a trigger.
class TimedBus : public LibrarySensorBus
{
public:
    BusResult Write(uint8_t reg, uint8_t value) override
    {
        const double before = NowMs();
        const BusResult result = LibrarySensorBus::Write(reg, value);
        if (reg == POWER_CTL && (value & MEASURE) != 0 && !measuring_) {
            measuring_ = true;
            measuringMs = (before + NowMs()) / 2;
        }
        if (reg == FIFO_CTL)
            armed_ = true;
        return result;
    }
    BusResult Read(uint8_t reg, uint8_t& value) override
    {
        const double before = NowMs();
        const BusResult result = LibrarySensorBus::Read(reg, value);
        if (reg == FIFO_STATUS && armed_ && (value & TRIGGERED) != 0) {
            armed_ = false;
            noticedMs = (before + NowMs()) / 2;
        }
        return result;
    }

    double measuringMs = 0;
    double noticedMs = 0;

private:
    bool measuring_ = false;
    bool armed_ = false;
};

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv)
{
    const int taps = argc > 1 ? std::atoi(argv[1]) : DEFAULT_TAPS;
    const HMODULE standin = LoadLibraryA("inpoutx64.dll");
    const auto configure =
        reinterpret_cast<Sim_Configure_Fn>(reinterpret_cast<void*>(GetProcAddress(standin, "Sim_Configure")));
    const auto eventTime =
        reinterpret_cast<Sim_Event_Time_Us_Fn>(reinterpret_cast<void*>(GetProcAddress(standin, "Sim_Event_Time_Us")));
    std::string settings = "rest=0,0,1000;no_noise";
    for (int i = 0; i < taps; ++i)
        settings += ";tap=z@" + std::to_string(1 + TAP_SPACING_S * i);
    if (configure == nullptr || eventTime == nullptr || configure(settings.c_str()) != 1) {
        std::fprintf(stderr, "trigger_notice_bench: the stand-in cannot be set up\n");
        return 1;
    }
    TimedBus bus;
    if (!bus.Bind()) {
        std::fprintf(stderr, "trigger_notice_bench: the library cannot be bound\n");
        return 1;
    }
    // Taps of 3 g for at most 10 ms on z.
    bus.Write(0x1D, 48);
    bus.Write(0x21, 16);
    bus.Write(0x2A, 0x01);

    std::vector<double> delays;
    TriggerPlan plan;
    plan.rateCode = 10;
    plan.events = 0x40;
    plan.pre = 8;
    plan.post = 8;
    plan.eventCount = static_cast<uint64_t>(taps);
    plan.intervalMs = INTERVAL_MS;
    plan.timeoutMs = 2000; // a tap missed ends the run rather than waiting for ever
    TriggerSink sink;
    sink.noticed = [&](const TriggerNotice&) {
        const int64_t triggeredUs = eventTime(SIM_EVENT_FIFO_TRIGGER);
        delays.push_back(bus.noticedMs - (bus.measuringMs + static_cast<double>(triggeredUs) / 1000.0));
    };
    RegisterKeeper keeper(bus);
    StopSignal stop;
    SteadyPacingClock clock(stop);
    if (SetUpTrigger(keeper, plan)) {
        std::fprintf(stderr, "trigger_notice_bench: the set-up failed\n");
        return 1;
    }
    const TriggerTally tally = CaptureTriggered(bus, keeper, clock, plan, sink);
    RestoreAfterTrigger(keeper);
    bus.Release();
    if (delays.empty()) {
        std::fprintf(stderr, "trigger_notice_bench: no trigger seen (end %d)\n", static_cast<int>(tally.end));
        return 1;
    }
    std::printf("capture --trigger single_tap --interval 5 at 100 Hz: %zu of %d taps noticed, %llu overruns\n",
                delays.size(), taps, static_cast<unsigned long long>(tally.overruns));
    std::printf("  notice delay: median %.2f ms (goal <= %.2f), worst %.2f ms (goal <= %.2f), best %.2f ms\n",
                Percentile(delays, 0.5), INTERVAL_MS / 2 + 1.5, Percentile(delays, 1.0), INTERVAL_MS + 3,
                Percentile(delays, 0.0));
    return 0;
}
