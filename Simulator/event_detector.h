// The device's own motion detection: free fall, activity, inactivity, single
// and double tap, judged on each sample as it is made, in mg, before the data
// format clamps it. It tells what it detected; whether that latches is the
// interrupt enable's business. Plain data: a shared bus keeps it as it is.
#pragma once

#include "sim_constants.h"

#include <array>
#include <cstdint>

namespace halvik::sim {

using Registers = std::array<uint8_t, GSENSOR_REGISTER_COUNT>;
using AxesMg = std::array<double, 3>;  // X, Y, Z

struct Detection {
    uint8_t events = 0;         // INT_SOURCE bits
    uint8_t activity_axes = 0;  // ACT_TAP_STATUS bits 6..4
    uint8_t tap_axes = 0;       // ACT_TAP_STATUS bits 2..0
};

class EventDetector {
public:
    // Measuring starts: no run, no pulse, references to be taken.
    void restart();
    // Activity or inactivity has just been enabled in INT_ENABLE: its ac
    // reference is the next sample.
    void retake_activity_reference() { activity_.reference_pending = true; }
    void retake_inactivity_reference() { inactivity_.reference_pending = true; }
    // Leaving sleep: quiet runs and taps start afresh.
    void woke();

    // One sample made at `made_ns`; asleep, only activity is looked for.
    Detection sample(const Registers& registers, const AxesMg& mg, int64_t made_ns, bool asleep);

    // Whether the settings allow any event at all; when not, samples can be
    // made in bulk.
    static bool may_detect(const Registers& registers);

private:
    struct Run {
        bool running;
        bool reported;
        int64_t start_ns;
    };
    struct Coupled {
        bool reference_pending = true;
        AxesMg reference{};
    };
    enum class TapRole : uint8_t { First, InLatency, Second };

    uint8_t free_fall(const Registers& registers, const AxesMg& mg, int64_t made_ns);
    uint8_t activity(const Registers& registers, const AxesMg& mg, Detection& detection);
    uint8_t inactivity(const Registers& registers, const AxesMg& mg, int64_t made_ns);
    uint8_t tap(const Registers& registers, const AxesMg& mg, int64_t made_ns, Detection& detection);

    Run fall_{};
    Coupled activity_{};
    Coupled inactivity_{};
    Run quiet_{};
    // The pulse above the tap threshold under way.
    bool in_pulse_ = false;
    bool pulse_too_long_ = false;
    int64_t pulse_start_ns_ = 0;
    uint8_t pulse_axes_ = 0;
    TapRole pulse_role_ = TapRole::First;
    // A first tap waiting for its second.
    bool awaiting_second_ = false;
    int64_t first_tap_end_ns_ = 0;
};

}  // namespace halvik::sim
