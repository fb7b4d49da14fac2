// Where the scope's samples come from, behind a narrow seam: the device set up for a
// stream, drained, and put back as it was found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct ScopeDrain
{
    int32_t count = 0;   // samples stored in xyz, also when the drain failed part-way
    int32_t entries = 0; // the FIFO's entries as the drain found them
    std::optional<std::string> failure;
};

class ScopeStream
{
public:
    virtual ~ScopeStream() = default;

    // Reads what the set-up changes (and the data format the units need); before SetUp.
    virtual std::optional<std::string> Remember() = 0;
    // Writes the set-up; again after a bus failure, over the values remembered at the start.
    virtual std::optional<std::string> SetUp() = 0;
    // FIFO_STATUS's count of entries on its own, for the loss estimate.
    virtual std::optional<std::string> ReadEntries(int32_t& entries) = 0;
    // Up to `capacity` samples into xyz[3i..3i+2].
    virtual ScopeDrain Drain(int16_t* xyz, int32_t capacity) = 0;
    // Writes back every register remembered, each tried whatever became of the one before;
    // each failure's text.
    virtual std::optional<std::string> Restore() = 0;
    virtual uint8_t DataFormatByte() const = 0;
};
