// Every gsensor command, each added to the program by its own file.
#pragma once

#include "CommandContext.h"

namespace CLI {
class App;
}

// In the order the help lists them.
void AddCommands(CLI::App& app, CommandContext& context);
