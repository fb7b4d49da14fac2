// Ending a console program as Ctrl+C at its console would.
#pragma once

namespace halvik::soak {

// Gives this process a console of its own, which the programs it starts then
// share, so that the interrupt reaches them and no one else. Call it first.
bool OpenOwnConsole();

// Sends Ctrl+C to every process on the console; this process ignores it.
bool InterruptConsole();

}  // namespace halvik::soak
