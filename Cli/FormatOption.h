// The --format option the commands with data output share.
#pragma once

#include "OutputFormat.h"

namespace CLI {
class App;
}

// Leaves `format` as it is unless the option is given.
void AddFormatOption(CLI::App& command, OutputFormat& format);
