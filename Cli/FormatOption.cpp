/*
 * Adds the --format option, with the accepted names and their values taken from one table so that
 * the check and the conversion cannot disagree.
 */
#include "FormatOption.h"

#include <CLI/CLI.hpp>

#include <string>
#include <utility>
#include <vector>

namespace {

// Built on first use: a table built before main could throw where nothing catches it.
const std::vector<std::pair<std::string, OutputFormat>>& FormatNames()
{
    static const std::vector<std::pair<std::string, OutputFormat>> names = {
        {"text", OutputFormat::Text}, {"csv", OutputFormat::Csv}, {"json", OutputFormat::Json}};
    return names;
}

std::vector<std::string> NamesOnly()
{
    std::vector<std::string> names;
    for (const auto& [name, format] : FormatNames())
        names.push_back(name);
    return names;
}

} // namespace

void AddFormatOption(CLI::App& command, OutputFormat& format)
{
    command
        .add_option_function<std::string>(
            "--format",
            [&format](const std::string& chosen) {
                // CLI11 runs the IsMember check before this callback, so a match exists. The
                // caller's variable is captured by reference and must live until parsing is done.
                for (const auto& [name, value] : FormatNames()) {
                    if (name == chosen)
                        format = value;
                }
            },
            "Output: text (for people), csv or json")
        ->check(CLI::IsMember(NamesOnly()));
}
