/*
 * Runs a condition repeatedly on the calling thread, dispatching its messages between checks.
 */
#include "polling.h"

namespace halvik::ui {

namespace {
constexpr DWORD kPollIntervalMs = 5;
}

void PumpOwnMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
}

bool WaitUntil(const std::function<bool()> &condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        PumpOwnMessages();
        if (condition()) {
            return true;
        }
        // Unsigned subtraction survives the tick counter's wraparound: 0xFFFFFFF0 to 0x10 gives
        // 32. A zero timeout still checks once.
        if (GetTickCount() - start >= timeoutMs) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollIntervalMs, QS_ALLINPUT);
    }
}

}  // namespace halvik::ui
