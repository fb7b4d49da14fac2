/*
 * Formats event rows and the closing summary of a run. The caller writes the header once, then one
 * row per reported event, and at the end passes its tally to the summary. Rows stay in the
 * stream's buffer until the caller flushes, while the header flushes itself.
 */
#include "EventsOutput.h"

#include "Console.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

constexpr double TENTHS = 10.0;

// A missing time gives empty text, which is what the CSV column shows; the text format puts
// "before" there instead.
std::string TimeText(const std::optional<double>& tMs)
{
    if (!tMs)
        return {};
    char text[32];
    (void)std::snprintf(text, sizeof text, "%.1f", *tMs);
    return text;
}

// Only exactly 1 takes the singular: "0 polls", "1 poll", "2 polls".
std::string Count(uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

void EventsWriter::Header()
{
    switch (format_) {
    case OutputFormat::Text: {
        char line[64];
        (void)std::snprintf(line, sizeof line, "%10s  %-10s  %-5s  %s", "t_ms", "event", "axes", "asleep");
        out_ << line << "\n";
        break;
    }
    case OutputFormat::Csv:
        out_ << "t_ms,event,axes,asleep\n";
        break;
    // JSON lines carry their keys in each object, so there is no header to write.
    case OutputFormat::Json:
        break;
    }
    out_.flush();
}

void EventsWriter::Event(const ReportedEvent& event)
{
    const std::string name(EventName(event.event));
    switch (format_) {
    case OutputFormat::Text: {
        char line[96];
        (void)std::snprintf(line, sizeof line, "%10s  %-10s  %-5s  %s",
                            event.tMs ? TimeText(event.tMs).c_str() : "before", name.c_str(),
                            event.axes.empty() ? "-" : event.axes.c_str(), event.asleep ? "yes" : "no");
        out_ << line << "\n";
        break;
    }
    // The axes go through CsvField because a value such as "y,z" contains the column separator.
    case OutputFormat::Csv:
        out_ << TimeText(event.tMs) << "," << name << "," << CsvField(event.axes) << ","
             << (event.asleep ? "true" : "false") << "\n";
        break;
    case OutputFormat::Json: {
        nlohmann::ordered_json line;
        if (event.tMs)
            line["t_ms"] = std::round(*event.tMs * TENTHS) / TENTHS;
        else
            line["t_ms"] = nullptr;
        line["event"] = name;
        line["axes"] = event.axes;
        line["asleep"] = event.asleep;
        out_ << line.dump() << "\n";
        break;
    }
    }
}

uint64_t EventsTally::Seen() const
{
    // The typed zero makes the sum run in 64 bits; a plain 0 would add up in int.
    return std::accumulate(seen.begin(), seen.end(), uint64_t{0});
}

std::string EventsSummary(const EventsTally& tally, const EventList& chosen)
{
    std::string text;
    // Every chosen event is listed, in the order of the list, even when its count is 0.
    for (SensorEvent event : chosen.events)
        text += (text.empty() ? "" : ", ") + std::string(EventName(event)) + " " +
                std::to_string(tally.seen[static_cast<size_t>(event)]);
    if (tally.before != 0)
        text += " (and " + std::to_string(tally.before) + " from before the start)";
    char every[48] = "no interval";
    // An average needs two polls at different times. With 152 polls whose first and last are
    // 1511.51 ms apart, the 151 gaps give 10.01 ms.
    if (tally.polls >= 2 && tally.lastPollMs > tally.firstPollMs)
        (void)std::snprintf(every, sizeof every, "one every %.2f ms",
                            (tally.lastPollMs - tally.firstPollMs) / static_cast<double>(tally.polls - 1));
    text += "; " + Count(tally.polls, "poll", "polls") + ", " + every + "; " +
            Count(tally.failedPolls, "failed poll", "failed polls");
    if (tally.failedPolls != 0)
        text += " (" + std::to_string(tally.mayHaveCleared) + " of them may have cleared events never reported)";
    return text;
}
