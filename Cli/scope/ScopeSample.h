// What the scope keeps of the stream: each sample numbered on the device's clock, and the
// events the drains read.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct ScopeSample
{
    // Counted from the scope's start; after a loss it jumps by the samples lost.
    uint64_t k = 0;
    std::array<int16_t, 3> xyz{}; // X, Y, Z as the device gives them
    // Samples before this one were lost or the bus failed: it is not joined to the one before.
    bool afterGap = false;
};

struct ScopeMark
{
    // The first sample after the drain that read the event.
    uint64_t k = 0;
    std::string name;
};
