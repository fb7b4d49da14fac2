/*
 * Turns a stream of samples into event bits by comparing each one with thresholds and times read
 * afresh from the registers. Activity is judged first and even in sleep; free fall, inactivity and
 * taps are judged only while awake. What spans samples, such as runs, ac references and the
 * current pulse, stays in the members, so samples must arrive in time order. The matching axis
 * bits are written into the Detection as the events are found.
 */
#include "event_detector.h"

#include <cmath>

namespace halvik::sim {

namespace {

constexpr double THRESHOLD_MG_PER_STEP = 62.5;
constexpr int64_t DUR_NS_PER_STEP = 625000;
constexpr int64_t LATENT_NS_PER_STEP = 1250000;
constexpr int64_t TIME_FF_NS_PER_STEP = 5000000;
constexpr int64_t TIME_INACT_NS_PER_STEP = 1000000000;
constexpr uint8_t ACTIVITY_AC = 0x80;
constexpr uint8_t INACTIVITY_AC = 0x08;
constexpr uint8_t TAP_SUPPRESS = 0x08;
constexpr uint8_t AXES_MASK = 0x07;
constexpr int ACTIVITY_AXES_SHIFT = 4;

double threshold_mg(const Registers& registers, uint8_t reg) {
    return registers[reg] * THRESHOLD_MG_PER_STEP;
}

// The 64-bit step keeps the product from overflowing: 255 steps of one second are 255000000000 ns.
// A DUR of 16 gives 16 x 625000 ns = 10 ms.
int64_t steps_ns(const Registers& registers, uint8_t reg, int64_t step_ns) {
    return registers[reg] * step_ns;
}

// Bit 2 is X, bit 1 Y, bit 0 Z, as in every axis field of the map.
uint8_t axis_bit(size_t axis) {
    return static_cast<uint8_t>(4U >> axis);
}

uint8_t activity_axes(const Registers& registers) {
    return static_cast<uint8_t>((registers[REG_ACT_INACT_CTL] >> ACTIVITY_AXES_SHIFT) & AXES_MASK);
}

uint8_t inactivity_axes(const Registers& registers) {
    return static_cast<uint8_t>(registers[REG_ACT_INACT_CTL] & AXES_MASK);
}

uint8_t tap_axes(const Registers& registers) {
    return static_cast<uint8_t>(registers[REG_TAP_AXES] & AXES_MASK);
}

// The enabled axes whose reading, less the reference when ac-coupled, is over the threshold.
uint8_t axes_over(const AxesMg& mg, const AxesMg* reference, uint8_t enabled, double threshold) {
    uint8_t over = 0;
    for (size_t axis = 0; axis < mg.size(); ++axis) {
        const double value = reference != nullptr ? mg[axis] - (*reference)[axis] : mg[axis];
        // The magnitude counts, so a swing either way can trigger, and a value exactly at the
        // threshold is not over it.
        if ((enabled & axis_bit(axis)) != 0 && std::fabs(value) > threshold) {
            over = static_cast<uint8_t>(over | axis_bit(axis));
        }
    }
    return over;
}

}  // namespace

void EventDetector::restart() {
    *this = EventDetector();
}

// Activity keeps its reference, because activity() goes on judging samples during sleep.
// Inactivity takes a new one from the next sample, so earlier positions don't count against the
// new quiet run.
void EventDetector::woke() {
    quiet_ = Run{};
    inactivity_.reference_pending = true;
    in_pulse_ = false;
    awaiting_second_ = false;
}

// These conditions mirror the ones under which the detectors can report at all. TIME_INACT is left
// out because zero is a working value there: the first quiet sample reports.
bool EventDetector::may_detect(const Registers& registers) {
    const bool fall = registers[REG_THRESH_FF] != 0 && registers[REG_TIME_FF] != 0;
    const bool moving = registers[REG_THRESH_ACT] != 0 && activity_axes(registers) != 0;
    const bool still = registers[REG_THRESH_INACT] != 0 && inactivity_axes(registers) != 0;
    const bool taps = registers[REG_THRESH_TAP] != 0 && registers[REG_DUR] != 0 && tap_axes(registers) != 0;
    return fall || moving || still || taps;
}

Detection EventDetector::sample(const Registers& registers, const AxesMg& mg, int64_t made_ns, bool asleep) {
    Detection detection;
    detection.events = activity(registers, mg, detection);
    if (asleep) {
        return detection;
    }
    // The three calls may run in any order, since they share no members and only tap writes to the
    // detection.
    detection.events = static_cast<uint8_t>(detection.events | free_fall(registers, mg, made_ns) |
                                            inactivity(registers, mg, made_ns) |
                                            tap(registers, mg, made_ns, detection));
    return detection;
}

// A run of samples with every axis below the threshold, reported once it spans TIME_FF.
uint8_t EventDetector::free_fall(const Registers& registers, const AxesMg& mg, int64_t made_ns) {
    const double threshold = threshold_mg(registers, REG_THRESH_FF);
    bool below = true;
    for (double value : mg) {
        // A zero threshold turns free fall off, as no magnitude is less than 0.
        below = below && std::fabs(value) < threshold;
    }
    if (!below) {
        fall_ = Run{};
        return 0;
    }
    if (!fall_.running) {
        fall_ = Run{true, false, made_ns};
    }
    const int64_t time_ff = steps_ns(registers, REG_TIME_FF, TIME_FF_NS_PER_STEP);
    // The run is measured from its first sample. With TIME_FF at 20 (100 ms) and samples 10 ms
    // apart, the eleventh sample reports, and later ones stay silent until some axis breaks the
    // run.
    if (fall_.reported || time_ff == 0 || made_ns - fall_.start_ns < time_ff) {
        return 0;
    }
    fall_.reported = true;
    return INT_FREE_FALL;
}

uint8_t EventDetector::activity(const Registers& registers, const AxesMg& mg, Detection& detection) {
    const bool ac = (registers[REG_ACT_INACT_CTL] & ACTIVITY_AC) != 0;
    if (activity_.reference_pending) {
        activity_.reference_pending = false;
        activity_.reference = mg;
        if (ac) {
            return 0;  // the reference itself is no change
        }
    }
    const double threshold = threshold_mg(registers, REG_THRESH_ACT);
    const uint8_t over = axes_over(mg, ac ? &activity_.reference : nullptr, activity_axes(registers), threshold);
    // Zero has to be refused explicitly, or any nonzero reading on an enabled axis would count as
    // over.
    if (threshold == 0 || over == 0) {
        return 0;
    }
    // Moving the reference makes an ac-coupled change report once: after a step from 0 to 1200 mg
    // over a 1000 mg threshold, staying at 1200 is a difference of 0. Without ac, each sample over
    // the threshold reports again.
    activity_.reference = mg;
    detection.activity_axes = static_cast<uint8_t>(over << ACTIVITY_AXES_SHIFT);
    return INT_ACTIVITY;
}

// Every enabled axis quiet, without a break, for TIME_INACT: once per quiet run.
uint8_t EventDetector::inactivity(const Registers& registers, const AxesMg& mg, int64_t made_ns) {
    const uint8_t enabled = inactivity_axes(registers);
    // With no axis enabled the loop below would find nothing moving and call the device quiet.
    if (enabled == 0) {
        quiet_ = Run{};
        return 0;
    }
    const bool ac = (registers[REG_ACT_INACT_CTL] & INACTIVITY_AC) != 0;
    // Unlike in activity(), the reference sample is judged too: under ac it differs from itself by
    // 0 and can start the quiet run.
    if (inactivity_.reference_pending) {
        inactivity_.reference_pending = false;
        inactivity_.reference = mg;
    }
    const double threshold = threshold_mg(registers, REG_THRESH_INACT);
    bool quiet = true;
    for (size_t axis = 0; axis < mg.size(); ++axis) {
        const double value = ac ? mg[axis] - inactivity_.reference[axis] : mg[axis];
        // A value equal to the threshold breaks the quiet, and so a zero threshold never lets a
        // run start.
        if ((enabled & axis_bit(axis)) != 0 && !(std::fabs(value) < threshold)) {
            quiet = false;
        }
    }
    if (!quiet) {
        // Quiet is next measured from where the device moved to, so one left in a new position can
        // still become inactive.
        inactivity_.reference = mg;
        quiet_ = Run{};
        return 0;
    }
    if (!quiet_.running) {
        quiet_ = Run{true, false, made_ns};
    }
    if (quiet_.reported || made_ns - quiet_.start_ns < steps_ns(registers, REG_TIME_INACT, TIME_INACT_NS_PER_STEP)) {
        return 0;
    }
    quiet_.reported = true;
    return INT_INACTIVITY;
}

// A pulse above the threshold on an enabled axis, back at or below it within
// DUR of its first sample, is a tap; a second one beginning inside the window
// after the latency makes the pair a double tap.
uint8_t EventDetector::tap(const Registers& registers, const AxesMg& mg, int64_t made_ns, Detection& detection) {
    const double threshold = threshold_mg(registers, REG_THRESH_TAP);
    const int64_t duration = steps_ns(registers, REG_DUR, DUR_NS_PER_STEP);
    const uint8_t enabled = tap_axes(registers);
    if (threshold == 0 || duration == 0 || enabled == 0) {
        in_pulse_ = false;
        awaiting_second_ = false;
        return 0;
    }
    const int64_t latent = steps_ns(registers, REG_LATENT, LATENT_NS_PER_STEP);
    const int64_t window = steps_ns(registers, REG_WINDOW, LATENT_NS_PER_STEP);
    // A zero latency or window leaves single taps only.
    const bool pairs = latent != 0 && window != 0;
    const bool suppress = (registers[REG_TAP_AXES] & TAP_SUPPRESS) != 0;
    const uint8_t over = axes_over(mg, nullptr, enabled, threshold);

    if (!in_pulse_) {
        if (over == 0) {
            return 0;
        }
        in_pulse_ = true;
        pulse_too_long_ = false;
        pulse_start_ns_ = made_ns;
        pulse_axes_ = over;
        // The role is fixed by when the pulse starts, although the tap is only reported when it
        // ends.
        pulse_role_ = TapRole::First;
        if (awaiting_second_ && pairs) {
            // With the first tap ended at 0, a latency of 100 ms and a window of 200 ms, a pulse
            // starting at 60 ms is in the latency, one at 250 ms is the second, and one at 310 ms
            // starts over.
            if (made_ns <= first_tap_end_ns_ + latent) {
                pulse_role_ = TapRole::InLatency;
                // Under suppress, a pulse in the latency cancels the waiting pair, even if it
                // turns out too long to be a tap.
                awaiting_second_ = awaiting_second_ && !suppress;
            } else if (made_ns <= first_tap_end_ns_ + latent + window) {
                pulse_role_ = TapRole::Second;
            } else {
                awaiting_second_ = false;
            }
        }
        return 0;
    }
    if (over != 0) {
        pulse_axes_ = static_cast<uint8_t>(pulse_axes_ | over);
        pulse_too_long_ = pulse_too_long_ || made_ns - pulse_start_ns_ > duration;
        return 0;
    }
    in_pulse_ = false;
    // The sample that ends the pulse counts towards its length. With DUR at 10 ms, a pulse back
    // down exactly 10 ms after its start is still a tap.
    if (pulse_too_long_ || made_ns - pulse_start_ns_ > duration) {
        return 0;  // no tap: the pair, if any, still waits for its second
    }
    detection.tap_axes = pulse_axes_;
    // The pairing settings are checked again because the registers may have changed since the
    // pulse began.
    if (pulse_role_ == TapRole::Second && awaiting_second_ && pairs) {
        awaiting_second_ = false;
        return INT_DOUBLE_TAP;
    }
    // A tap in the latency starts a new pair, as does any tap outside one.
    awaiting_second_ = pairs;
    // Latency and window are counted from this closing sample, not from the start of the pulse.
    first_tap_end_ns_ = made_ns;
    return INT_SINGLE_TAP;
}

}  // namespace halvik::sim
