// A log destination that appends each line to a file at once, so a reader sees
// every access even if the process dies right after it.
#pragma once

#include "port_log.h"

#include <memory>
#include <string>

namespace halvik::sim {

// Null when the file cannot be opened for appending.
std::unique_ptr<LogSink> open_file_log_sink(const std::string& path);

}  // namespace halvik::sim
