// Watches the running utility for the demo's screenshot script:
//   halvik_demo_probe wait-live <timeout-ms>  exit 0 once the main dialog shows
//                                             three numeric axis readings, 1 on time-out
//   halvik_demo_probe close                   closes the main dialog by its close box
#include "controls.h"
#include "polling.h"
#include "utility_ui.h"
#include "window_lookup.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitNotReached = 1;
constexpr int kExitUsage = 2;
constexpr DWORD kFindDialogTimeoutMs = 5000;
constexpr DWORD kCloseTimeoutMs = 10000;

using namespace halvik::ui;

// Accepts "-12" and "7" but not "+5", "1.5" or an empty field, so a field still showing a
// placeholder or nothing does not count as a reading.
bool IsSignedDecimal(const std::string &text) {
    const size_t digits = (!text.empty() && text[0] == '-') ? 1 : 0;
    // Catches both "" and a lone "-": neither has a character after the sign, and the search below
    // would find nothing wrong with them.
    if (text.size() == digits) {
        return false;
    }
    return text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// The dialog is looked up afresh on every call and no handle is kept, so one that appears late in
// the wait is still found.
bool ShowsLiveAxes() {
    HWND dialog = FindMainDialog(kAnyProcess, true);
    if (dialog == nullptr) {
        return false;
    }
    for (int field : kAxisFields) {
        if (!IsSignedDecimal(WindowText(Control(dialog, field)))) {
            return false;
        }
    }
    return true;
}

int WaitLive(DWORD timeoutMs) {
    if (WaitUntil(ShowsLiveAxes, timeoutMs)) {
        return kExitDone;
    }
    std::fprintf(stderr, "no main dialog with live axis readings within %lu ms\n",
                 static_cast<unsigned long>(timeoutMs));
    return kExitNotReached;
}

int Close() {
    HWND dialog = nullptr;
    // The wait's result is not needed: the lambda leaves its last lookup in dialog, which is still
    // null when the time ran out.
    WaitUntil([&dialog] { return (dialog = FindMainDialog(kAnyProcess, false)) != nullptr; }, kFindDialogTimeoutMs);
    if (dialog == nullptr) {
        std::fprintf(stderr, "no main dialog to close\n");
        return kExitNotReached;
    }
    // Posting returns before the dialog has handled the command, so only the wait below, for the
    // window handle to become invalid, shows that it closed.
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (!WaitUntil([dialog] { return !IsWindow(dialog); }, kCloseTimeoutMs)) {
        std::fprintf(stderr, "the main dialog did not close\n");
        return kExitNotReached;
    }
    return kExitDone;
}

int Usage() {
    std::fprintf(stderr, "usage: halvik_demo_probe wait-live <timeout-ms> | close\n");
    return kExitUsage;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "wait-live") == 0) {
        char *end = nullptr;
        const unsigned long timeoutMs = std::strtoul(argv[2], &end, 10);
        // With "500ms" the parse stops at the "m", so end is not at the terminator and the usage
        // text is printed instead.
        return *end == '\0' ? WaitLive(static_cast<DWORD>(timeoutMs)) : Usage();
    }
    if (argc == 2 && std::strcmp(argv[1], "close") == 0) {
        return Close();
    }
    return Usage();
}
