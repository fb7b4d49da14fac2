#include "ScopeStatusText.h"

#include "CaptureRate.h"

namespace {
constexpr const char* SEPARATOR = "  |  ";
} // namespace

std::string ScopeStatusText(const ScopeStatus& status, const SampleUnits& units)
{
    std::string text;
    if (status.frozen)
        text += std::string("frozen (Space: back to now)") + SEPARATOR;
    text += RateText(status.rateHz) + " Hz" + SEPARATOR + std::to_string(status.samples) + " samples" + SEPARATOR +
            std::to_string(status.overruns) + (status.overruns == 1 ? " overrun" : " overruns");
    if (status.overruns != 0 || status.samplesLost != 0)
        text += " (about " + std::to_string(status.samplesLost) + " samples lost)";
    text += SEPARATOR;
    if (status.latest) {
        static constexpr const char* NAMES[3] = {"X ", "  Y ", "  Z "};
        for (size_t axis = 0; axis < 3; ++axis)
            text += NAMES[axis] + units.Text((*status.latest)[axis]);
        text += units.Units() == SampleUnit::G ? " g" : " counts";
    } else {
        text += "no sample yet";
    }
    text += SEPARATOR;
    text += status.busFailure.empty() ? "bus running" : "bus: " + status.busFailure + ", retrying";
    if (!status.notice.empty())
        text += SEPARATOR + status.notice;
    return text;
}
