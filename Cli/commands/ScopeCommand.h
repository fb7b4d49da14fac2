// gsensor scope: X, Y and Z drawn live in a window of their own from capture's FIFO stream,
// with the chosen events marked; the registers it changes are put back however it ends.
#pragma once

#include "CommandContext.h"

namespace CLI {
class App;
}

void AddScopeCommand(CLI::App& app, CommandContext& context);
