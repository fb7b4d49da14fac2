/*
 * Starts the neighbour with its output and error streams sent to a temporary file, and learns of
 * its progress by reading that file again. Start names and creates the file; Lines reads it afresh
 * on each call, and WaitForLine and Count work on what Lines returns. Nothing is cached between
 * calls, and the destructor kills the program before deleting the file.
 */
#include "neighbour_process.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace halvik::neighbour {

namespace {

constexpr DWORD kPollMs = 10;

std::string NewOutputPath() {
    // The process id keeps test programs running side by side apart, and the counter keeps the
    // starts within one of them apart.
    static unsigned counter = 0;
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "halvik_neighbour_" + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(++counter) + ".txt";
}

}  // namespace

NeighbourProcess::~NeighbourProcess() {
    // Before its output goes: the program holds the file open while it runs.
    process_.Kill();
    if (!output_.empty()) {
        DeleteFileA(output_.c_str());
    }
}

std::optional<std::string> NeighbourProcess::Start(const std::string &folder, const std::string &arguments) {
    // A second start would overwrite output_, and the first file would then never be deleted.
    if (process_.Handle() != nullptr) {
        return "already started";
    }
    output_ = NewOutputPath();
    // TRUE makes the handle inheritable, so that the child can write to it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileA(output_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        return "cannot create " + output_;
    }
    process::StartOptions options;
    options.arguments = arguments;
    options.output = output;
    options.error = output;
    auto error = process_.Start(folder + kNeighbourProgram, {}, options);
    // Closed whether or not the start succeeded; a started program writes through its own
    // inherited handle.
    CloseHandle(output);
    return error;
}

std::vector<std::string> NeighbourProcess::Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(output_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    // Text after the last newline is left out, so a line caught half written is not reported until
    // it is complete.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

bool NeighbourProcess::WaitForLine(const std::string &line, DWORD timeoutMs) const {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        for (const std::string &seen : Lines()) {
            if (seen == line) {
                return true;
            }
        }
        // A neighbour that has ended writes nothing more.
        if (!Running()) {
            // Reads once more, since the line may have been written between the first look and the
            // program's end.
            for (const std::string &seen : Lines()) {
                if (seen == line) {
                    return true;
                }
            }
            return false;
        }
        // Checked after the search, so a timeout of 0 still looks once.
        if (GetTickCount64() - start >= timeoutMs) {
            return false;
        }
        Sleep(kPollMs);
    }
}

std::optional<long> NeighbourProcess::Count(const std::string &key) const {
    // The space makes the key match as a whole word. With "eeprom_check", the line "eeprom_check 3
    // differ" gives 3, while "eeprom_check ok" has no digits and gives nothing.
    const std::string prefix = key + " ";
    for (const std::string &line : Lines()) {
        if (line.rfind(prefix, 0) == 0) {
            const char *digits = line.c_str() + prefix.size();
            char *end = nullptr;
            const long value = std::strtol(digits, &end, 10);
            if (end == digits) {
                return std::nullopt;
            }
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace halvik::neighbour
