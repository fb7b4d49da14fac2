// Waiting for another process to reach a state, without sleeping longer than needed.
#pragma once

#include <windows.h>

#include <functional>

namespace halvik::ui {

// Polls the condition until it holds or the time runs out; keeps this thread's
// message queue pumped meanwhile so completion callbacks of sent messages arrive.
bool WaitUntil(const std::function<bool()> &condition, DWORD timeoutMs);

// Lets this thread's queued callbacks run without waiting.
void PumpOwnMessages();

}  // namespace halvik::ui
