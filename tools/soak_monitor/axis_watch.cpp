/*
 * Reads and empties three text fields of a dialog through messages with a time limit, so a hung
 * dialog gives a failed look instead of blocking the caller. The constructor finds the field
 * windows once; each Look then reads all of them, takes the time and clears those that had text.
 */
#include "axis_watch.h"

#include "controls.h"
#include "qpc_clock.h"
#include "utility_ui.h"

namespace halvik::soak {

namespace {

// Longer than any library call of a tick, so a slow tick is not taken for a hang.
constexpr UINT kAnswerTimeoutMs = 15000;

bool ReadText(HWND field, std::string &text) {
    char buffer[64] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(field, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL,
                             kAnswerTimeoutMs, &copied)) {
        return false;
    }
    text.assign(buffer, copied);
    return true;
}

bool Clear(HWND field) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""), SMTO_NORMAL, kAnswerTimeoutMs,
                               &ignored) != 0;
}

}  // namespace

int64_t NowNs() {
    // One clock serves all callers, so their times can be compared with each other.
    static const sim::QpcClock clock;
    return clock.now_ns();
}

AxisWatch::AxisWatch(HWND dialog) {
    const int64_t now = NowNs();
    for (int axis = 0; axis < kAxisCount; ++axis) {
        fields_[static_cast<size_t>(axis)] = ui::Control(dialog, ui::kAxisFields[axis]);
        clearedAtNs_[static_cast<size_t>(axis)] = now;
    }
}

AxisLook AxisWatch::Look() {
    AxisLook look;
    // Copied before the clears below overwrite these times.
    look.sinceNs = clearedAtNs_;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        // Unlike &&, &= still reads the remaining fields after one has failed.
        look.answered &= ReadText(fields_[static_cast<size_t>(axis)], look.texts[static_cast<size_t>(axis)]);
    }
    look.atNs = NowNs();
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const auto index = static_cast<size_t>(axis);
        // A field found empty keeps its earlier time, so its span reaches back to the last real
        // clear.
        if (!look.texts[index].empty()) {
            look.answered &= Clear(fields_[index]);
            clearedAtNs_[index] = NowNs();
        }
    }
    return look;
}

}  // namespace halvik::soak
