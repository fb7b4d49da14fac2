/*
 * Moves a child's output from a blocking reader thread to whoever calls Take, with mutex_ guarding
 * lines_ and done_ between them. The order is to construct the pipe, start the child with
 * ChildEnd, call StartReading, and then Take as often as wanted. After WaitForEnd returns true,
 * one more Take gets the last lines.
 */
#include "line_pipe.h"

#include "axis_watch.h"

#include <chrono>

namespace halvik::soak {

LinePipe::LinePipe() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&read_, &write_, &inherit, 0) || !SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0)) {
        write_ = nullptr;
    }
}

LinePipe::~LinePipe() {
    if (write_ != nullptr) {
        CloseHandle(write_);
    }
    if (reader_.joinable()) {
        reader_.join();
    }
    if (read_ != nullptr) {
        CloseHandle(read_);
    }
}

void LinePipe::StartReading() {
    // While this copy stays open, ReadFile would wait on even after the child has gone.
    CloseHandle(write_);
    write_ = nullptr;
    reader_ = std::thread([this] { Read(); });
}

void LinePipe::Read() {
    // Keeps an unfinished line between reads: "ab" and then "c\n" give one line "abc", stamped
    // with the time of the second read.
    std::string partial;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        const int64_t atNs = NowNs();
        std::vector<ArrivedLine> complete;
        for (DWORD i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                complete.push_back({atNs, partial});
                partial.clear();
            } else if (buffer[i] != '\r') {
                partial += buffer[i];
            }
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        lines_.insert(lines_.end(), complete.begin(), complete.end());
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    // Output that ends without a newline still counts as a line.
    if (!partial.empty()) {
        lines_.push_back({NowNs(), partial});
    }
    done_ = true;
    ended_.notify_all();
}

std::vector<ArrivedLine> LinePipe::Take() {
    std::vector<ArrivedLine> taken;
    const std::lock_guard<std::mutex> lock(mutex_);
    taken.swap(lines_);
    return taken;
}

bool LinePipe::WaitForEnd(DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done_; });
}

}  // namespace halvik::soak
