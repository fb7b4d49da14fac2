// One run of gsensor.exe on the stand-in, as a script would run it: arguments in,
// stdout and stderr captured apart, the exit code, and the stand-in's port log.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace halvik::cli {

inline constexpr DWORD kRunTimeoutMs = 60000;

struct RunOptions
{
    std::string simSettings;   // HALVIK_INPOUT_SIM, before the log item added here
    std::string folder;        // where gsensor.exe is started; default: beside the test
    DWORD timeoutMs = kRunTimeoutMs;
};

struct RunResult
{
    bool finished = false;
    DWORD exitCode = 0;
    std::string out; // line ends as "\n"
    std::string err;
    std::vector<std::string> portLog; // raw lines; empty when the stand-in never loaded
    std::string error;                 // why the program could not be run

    std::vector<std::string> OutLines() const;
    std::vector<std::string> ErrLines() const;
    // Register reads and writes as "read 2D", "write 2D=0A", "read word 32".
    std::vector<std::string> Traffic() const;
};

RunResult RunGsensor(const std::vector<std::string>& args, const RunOptions& options = {});
RunResult RunGsensor(const std::vector<std::string>& args, const std::string& simSettings);

// A file of the given text (maybe empty) under the temporary folder, removed with this object.
class TempFile
{
public:
    explicit TempFile(const std::string& extension, const std::string& text = "");
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();
    const std::string& Path() const { return path_; }
    std::string Read() const;

private:
    std::string path_;
};

std::vector<std::string> SplitLines(const std::string& text);

} // namespace halvik::cli
