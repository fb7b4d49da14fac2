// The verdict on one run of gsensor capture in the stand-in's sequence mode,
// where the device's sample s holds X = low 16 bits of s, Y = high 16 bits and
// Z = ~X. A chaos soak runs capture again and again, since it stops on its
// first bus failure, and judges each run by these rules; the end-to-end capture
// tests judge theirs by them too.
//
// k stays on the device's clock: the samples missing from the sequence since the
// loss reported before (or the start) are, at each loss capture reports ("lost
// about N (+/-U) before k=K"), N within U, and none go missing after the last
// report. Between reports the device's number minus k may move: where the bus is
// slower than the rate, or the process stalls while a drain runs, samples go
// during a drain, after the status the loss is told from, and the next drain
// reports them. A bus failure explains no gap.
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
