#include "ScopeEvents.h"

#include "Labels.h"
#include "RegisterTable.h"
#include "UsageError.h"

#include <array>
#include <utility>

namespace {

struct EventBit
{
    const char* name;
    uint8_t bit;
};

// INT_ENABLE's and INT_SOURCE's event bits.
constexpr std::array<EventBit, 5> EVENTS = {{{"single_tap", 0x40},
                                            {"double_tap", 0x20},
                                            {"activity", 0x10},
                                            {"inactivity", 0x08},
                                            {"free_fall", 0x04}}};

std::optional<std::string> Failed(const char* what, uint8_t reg, const BusResult& result)
{
    if (result.Ok())
        return std::nullopt;
    return std::string(what) + " " + RegisterLabel(reg) + " failed: " + result.Text();
}

} // namespace

ScopeEventChoice ParseScopeEvents(std::string_view text)
{
    uint8_t bits = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view name = text.substr(start, comma - start);
        uint8_t bit = 0;
        if (name == "all") {
            for (const EventBit& event : EVENTS)
                bit |= event.bit;
        }
        for (const EventBit& event : EVENTS)
            if (name == event.name)
                bit = event.bit;
        if (bit == 0)
            throw UsageError("--events '" + std::string(text) + "': '" + std::string(name) +
                             "' is not an event: single_tap, double_tap, activity, inactivity, free_fall or all");
        if ((bits & bit) != 0 && name != "all")
            throw UsageError("--events '" + std::string(text) + "' names '" + std::string(name) + "' twice");
        bits |= bit;
        start = comma + 1;
    }
    ScopeEventChoice choice;
    choice.bits = bits;
    for (const EventBit& event : EVENTS)
        if ((bits & event.bit) != 0)
            choice.names.emplace_back(event.name);
    return choice;
}

std::optional<std::string> RegisterEventSource::Enable()
{
    uint8_t found = 0;
    if (auto failure = Failed("reading", REG_INT_ENABLE, bus_.Read(REG_INT_ENABLE, found)))
        return failure;
    intEnable_ = found;
    if (auto failure = Failed("enabling the events,", REG_INT_ENABLE,
                              bus_.Write(REG_INT_ENABLE, static_cast<uint8_t>(found | choice_.bits))))
        return failure;
    uint8_t source = 0;
    uint8_t actTapStatus = 0;
    return Failed("clearing the events, reading", REG_INT_SOURCE, bus_.ReadEvents(source, actTapStatus));
}

std::optional<std::string> RegisterEventSource::Poll(std::vector<std::string>& fired)
{
    fired.clear();
    uint8_t source = 0;
    uint8_t actTapStatus = 0;
    if (auto failure = Failed("reading", REG_INT_SOURCE, bus_.ReadEvents(source, actTapStatus)))
        return failure;
    for (const EventBit& event : EVENTS)
        if ((source & choice_.bits & event.bit) != 0)
            fired.emplace_back(event.name);
    return std::nullopt;
}

std::optional<std::string> RegisterEventSource::Restore()
{
    if (!intEnable_)
        return std::nullopt;
    return Failed("restoring", REG_INT_ENABLE, bus_.Write(REG_INT_ENABLE, *intEnable_));
}
