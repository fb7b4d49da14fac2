// The shapes a command's data can take on stdout.
#pragma once

enum class OutputFormat { Text, Csv, Json };
