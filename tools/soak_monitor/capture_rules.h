// The verdict on one run of gsensor capture in the stand-in's sequence mode,
// where the device's sample s holds X = low 16 bits of s, Y = high 16 bits and
// Z = ~X. A chaos soak runs capture again and again, since it stops on its
// first bus failure, and judges each run by these rules; the end-to-end capture
// tests judge theirs by them too.
//
// The device's number of a sample minus capture's k may change only at a loss
// capture reported ("lost about N (+/-U) before k=K"), and there by N within U: k
// stays on the device's clock. Where the bus is slower than the rate, samples are
// also lost while a drain runs, after the status the loss is told from: then a
// gap need only lie within a FIFO's depth of a reported loss, and the reported
// total must match the true one within the sum of the uncertainties. A bus
// failure explains no gap.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvik::soak {

inline constexpr const char *kCaptureCsvHeader = "k,t_ms,x,y,z";

// BW_RATE, FIFO_CTL, POWER_CTL as read from the stand-in before and after a run.
using CaptureRegisters = std::array<uint8_t, 3>;

struct CaptureRun {
    double rateHz = 0;
    std::vector<std::string> out;  // stdout, line by line, the CSV header first
    std::vector<std::string> err;
    std::optional<uint32_t> exitCode;  // nothing: it did not end
    CaptureRegisters before{};
    CaptureRegisters after{};
    bool busSlowerThanRate = false;
};

struct CaptureVerdict {
    std::vector<std::string> failures;
    uint64_t samples = 0;
    uint64_t gaps = 0;      // breaks in the device's sequence
    uint64_t overruns = 0;  // as the summary counted them
    uint64_t losses = 0;    // losses reported
    uint64_t lostTrue = 0;  // samples missing from the sequence
    uint64_t lostReported = 0;
    std::optional<uint32_t> firstSequence;
    std::optional<uint32_t> lastSequence;
};

// Each run on its own: the device numbers its samples from its start of
// measurement, which a restore to standby ends, so a run may meet the numbers of
// the run before again.
CaptureVerdict JudgeCaptureRun(const CaptureRun &run);

}  // namespace halvik::soak
