// Running bus_neighbour.exe from a test or a benchmark: started with its
// output going to a file of its own, read back line by line while it runs.
#pragma once

#include "child_process.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace halvik::neighbour {

inline constexpr const char *kNeighbourProgram = "bus_neighbour.exe";

class NeighbourProcess {
public:
    NeighbourProcess() = default;
    NeighbourProcess(const NeighbourProcess &) = delete;
    NeighbourProcess &operator=(const NeighbourProcess &) = delete;
    ~NeighbourProcess();  // kills a neighbour that still runs, removes its output

    // Starts the program from `folder` (with a trailing separator) with these
    // arguments. The reason when it cannot be started.
    std::optional<std::string> Start(const std::string &folder, const std::string &arguments);

    // The complete lines it has written so far.
    std::vector<std::string> Lines() const;
    bool WaitForLine(const std::string &line, DWORD timeoutMs) const;
    // The number after "key " on its line, once that line is out.
    std::optional<long> Count(const std::string &key) const;

    bool Running() const { return process_.Running(); }
    // Its exit status, or nothing while it still runs after the wait.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs) const { return process_.WaitForExit(timeoutMs); }
    void Kill() { process_.Kill(); }

private:
    process::ChildProcess process_;
    std::string output_;
};

}  // namespace halvik::neighbour
