// Saving what the scope shows: the samples of the visible span as capture writes them (CSV
// with k from the scope's start) and capture's SVG plot of them with the event marks.
#pragma once

#include "SampleUnits.h"
#include "ScopeHistory.h"

#include <optional>
#include <ostream>
#include <string>

struct ScopeSpan
{
    double startK = 0;
    double endK = 0; // excluded
    double rateHz = 100;
};

void WriteScopeCsv(std::ostream& out, const ScopeHistory& history, const ScopeSpan& span, const SampleUnits& units);
void WriteScopeSvg(std::ostream& out, const ScopeHistory& history, const ScopeSpan& span, const SampleUnits& units);

// STEM.csv and STEM.svg; what went wrong, if anything.
std::optional<std::string> SaveScopeSpan(const std::string& stem, const ScopeHistory& history,
                                         const ScopeSpan& span, const SampleUnits& units);
