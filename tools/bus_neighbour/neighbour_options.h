// The neighbour's command line.
#pragma once

#include <optional>
#include <string>

namespace halvik::neighbour {

struct Options {
    std::string bus;           // empty: whatever the stand-in's settings say
    bool honour_lock = true;   // --lock / --no-lock
    std::optional<unsigned> hold_ms;  // --hold-ms N: only hold the mutex
    bool die_holding = false;  // end the process while holding it
    double duration_s = 5.0;
    unsigned seed = 0;         // 0: from the process id
    std::optional<unsigned> hang_in_access;  // --hang-in-access N: the stand-in's test hook
};

// Nothing, with a message in `error`, when an argument is wrong.
std::optional<Options> ParseOptions(int argc, char **argv, std::string &error);

inline constexpr const char *kUsage =
    "usage: bus_neighbour [--bus NAME] [--lock | --no-lock] [--duration S] [--seed N] [--hang-in-access N]\n"
    "       bus_neighbour [--bus NAME] --hold-ms N [--die-holding]\n"
    "       bus_neighbour [--bus NAME] --die-holding\n";

}  // namespace halvik::neighbour
