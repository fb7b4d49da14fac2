// Watching the dialog's X, Y and Z fields from outside. Each look reads the
// three fields and empties those that held a text, so the next text seen was
// written by a later tick: every tick shows, even one that writes what was there.
#pragma once

#include "soak_rules.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

namespace halvik::soak {

struct AxisLook {
    // When each field was last emptied, and when this look read them (nanoseconds
    // on the performance counter): a text was written in between.
    std::array<int64_t, kAxisCount> sinceNs{};
    int64_t atNs = 0;
    std::array<std::string, kAxisCount> texts;  // empty: no tick wrote the field meanwhile
    bool answered = true;                       // false: the dialog did not answer in time
};

class AxisWatch {
public:
    explicit AxisWatch(HWND dialog);
    AxisLook Look();

private:
    std::array<HWND, kAxisCount> fields_{};
    std::array<int64_t, kAxisCount> clearedAtNs_{};
};

// The clock the stand-in's chaos schedule runs on.
int64_t NowNs();

}  // namespace halvik::soak
