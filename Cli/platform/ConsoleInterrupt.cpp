#include "ConsoleInterrupt.h"

#include <windows.h>

namespace {

StopSignal* stop_target = nullptr;

// Runs on a thread of its own; TRUE keeps the process alive to finish the command.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && stop_target != nullptr) {
        stop_target->Request();
        return TRUE;
    }
    return FALSE;
}

} // namespace

void StopOnConsoleInterrupt(StopSignal& stop)
{
    stop_target = &stop;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}
