#include "console_interrupt.h"

#include <windows.h>

namespace halvik::soak {

namespace {

// Not SetConsoleCtrlHandler(nullptr, TRUE): children inherit that flag and would ignore the interrupt too.
BOOL WINAPI IgnoreInterrupt(DWORD event) {
    return event == CTRL_C_EVENT;
}

}  // namespace

bool OpenOwnConsole() {
    DWORD mode = 0;
    // Output to a console goes on to it: that console serves.
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
        FreeConsole();
        if (!AllocConsole()) {
            return false;
        }
    }
    return SetConsoleCtrlHandler(IgnoreInterrupt, TRUE);
}

bool InterruptConsole() {
    // Group 0: every process on the console. Wine 8 refuses the event for a single
    // group (ERROR_INVALID_HANDLE), so a child cannot be given a group of its own.
    return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
}

}  // namespace halvik::soak
