// Ctrl+C and Ctrl+Break become a stop request, so a watch ends normally with its summary.
// Closing the console window (or logging off) asks for a stop too, and holds the process for
// the few seconds Windows allows until the command has put the device back.
#pragma once

#include "StopSignal.h"

// Installs the console control handler for the life of the process.
void StopOnConsoleInterrupt(StopSignal& stop);
// The command has finished, its registers put back: a console being closed may end the process.
void ConsoleCommandFinished();
