#include "ConsoleInterrupt.h"

#include <windows.h>

namespace {

StopSignal* stop_target = nullptr;
HANDLE finished = nullptr;
// Windows ends the process about 5 s after a close event; a little before, the handler lets go.
constexpr DWORD CLOSE_GRACE_MS = 4500;

// Runs on a thread of its own; TRUE keeps the process alive to finish the command.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (stop_target == nullptr)
        return FALSE;
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        stop_target->Request();
        return TRUE;
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The process ends when this returns: wait for the command to put the device back.
        stop_target->Request();
        if (finished != nullptr)
            WaitForSingleObject(finished, CLOSE_GRACE_MS);
        return TRUE;
    }
    return FALSE;
}

} // namespace

void StopOnConsoleInterrupt(StopSignal& stop)
{
    stop_target = &stop;
    finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void ConsoleCommandFinished()
{
    if (finished != nullptr)
        SetEvent(finished);
}
