// The scope's status line: rate, samples so far, overruns with the samples they lost, the
// latest X, Y and Z, and the bus's state.
#pragma once

#include "SampleUnits.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct ScopeStatus
{
    double rateHz = 100;
    uint64_t samples = 0;
    uint64_t overruns = 0;
    // As capture estimates them.
    uint64_t samplesLost = 0;
    std::optional<std::array<int16_t, 3>> latest;
    // Empty while the bus answers; else why the last drain failed.
    std::string busFailure;
    bool frozen = false;
    // The last thing a key did, e.g. where a save went.
    std::string notice;
};

std::string ScopeStatusText(const ScopeStatus& status, const SampleUnits& units);
