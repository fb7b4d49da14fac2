// A whole number option of the tools is written in decimal. CLI11 alone would
// also take 0x10 and read 010 as octal.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace halvik::tools {

inline const CLI::Validator kDecimal(
    [](std::string &text) -> std::string {
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
            return "'" + text + "' is not a decimal whole number";
        }
        text.erase(0, text.find_first_not_of('0'));
        if (text.empty()) {
            text = "0";
        }
        return {};
    },
    "DECIMAL");

}  // namespace halvik::tools
