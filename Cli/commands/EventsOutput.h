// How `events` writes what it read: one row per event in text, CSV or JSON lines, and
// the summary of a run.
#pragma once

#include "EventList.h"
#include "OutputFormat.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

struct ReportedEvent
{
    std::optional<double> tMs; // since the start; nothing for one latched before it
    SensorEvent event = SensorEvent::SingleTap;
    std::string axes; // "x", "y,z", or ""
    bool asleep = false;
};

class EventsWriter
{
public:
    EventsWriter(std::ostream& out, OutputFormat format) : out_(out), format_(format) {}

    void Header();
    // Buffered: the caller flushes.
    void Event(const ReportedEvent& event);

private:
    std::ostream& out_;
    OutputFormat format_;
};

struct EventsTally
{
    std::array<uint64_t, std::size(ALL_EVENTS)> seen{}; // after the start, by kind
    uint64_t before = 0;                                  // latched before the start
    uint64_t polls = 0;                                   // the read at the start included
    uint64_t failedPolls = 0;
    uint64_t mayHaveCleared = 0; // failed polls that may have cleared events never reported
    double firstPollMs = 0;
    double lastPollMs = 0;

    uint64_t Seen() const;
};

// "single_tap 2, double_tap 1 (and 1 from before the start); 152 polls, one every 10.01 ms; 0 failed polls".
std::string EventsSummary(const EventsTally& tally, const EventList& chosen);
