// How many samples a full FIFO dropped, told from two readings of FIFO_STATUS and the
// host's clock: the device says only that its FIFO is full, not for how long.
#pragma once

#include <cstdint>

// A FIFO_STATUS read: taken between two host times, and the entries it showed.
struct FifoReading
{
    double fromMs = 0;
    double toMs = 0;
    int32_t entries = 0;
};

struct LossEstimate
{
    uint64_t samples = 0;
    uint64_t uncertainty = 0; // the true number is within samples +/- this
};

// The samples lost between two readings when `taken` were drained in between: the entries
// then, plus what the rate made between the readings (their middles), less what was taken and
// what stands now, at least 0. The uncertainty comes from the readings' widths (each may have
// been taken anywhere in its bracket) and one sample for where the device's period stood;
// it takes the device's clock to run at the nominal rate.
LossEstimate EstimateLoss(const FifoReading& before, uint64_t taken, const FifoReading& now, double rateHz);
