#include "neighbour_process.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace halvik::neighbour {

namespace {

constexpr DWORD kPollMs = 10;
constexpr DWORD kKillWaitMs = 10000;

std::string NewOutputPath() {
    static unsigned counter = 0;
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "halvik_neighbour_" + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(++counter) + ".txt";
}

}  // namespace

NeighbourProcess::~NeighbourProcess() {
    Kill();
    if (info_.hThread != nullptr) {
        CloseHandle(info_.hThread);
    }
    if (info_.hProcess != nullptr) {
        CloseHandle(info_.hProcess);
    }
    if (!output_.empty()) {
        DeleteFileA(output_.c_str());
    }
}

std::optional<std::string> NeighbourProcess::Start(const std::string &folder, const std::string &arguments) {
    if (info_.hProcess != nullptr) {
        return "already started";
    }
    output_ = NewOutputPath();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileA(output_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        return "cannot create " + output_;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    const std::string program = folder + kNeighbourProgram;
    std::string commandLine = "\"" + program + "\" " + arguments;
    const BOOL started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        folder.c_str(), &startup, &info_);
    const DWORD error = GetLastError();
    CloseHandle(output);
    if (!started) {
        info_ = PROCESS_INFORMATION{};
        return "cannot start " + program + " (error " + std::to_string(error) + ")";
    }
    return std::nullopt;
}

std::vector<std::string> NeighbourProcess::Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(output_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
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
            for (const std::string &seen : Lines()) {
                if (seen == line) {
                    return true;
                }
            }
            return false;
        }
        if (GetTickCount64() - start >= timeoutMs) {
            return false;
        }
        Sleep(kPollMs);
    }
}

std::optional<long> NeighbourProcess::Count(const std::string &key) const {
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

bool NeighbourProcess::Running() const {
    return info_.hProcess != nullptr && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> NeighbourProcess::WaitForExit(DWORD timeoutMs) const {
    if (info_.hProcess == nullptr || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

void NeighbourProcess::Kill() {
    if (Running()) {
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, kKillWaitMs);
    }
}

}  // namespace halvik::neighbour
