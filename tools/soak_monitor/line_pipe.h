// A pipe for a child's output, read line by line on a thread of its own as the
// child writes, each line stamped with the time it was read.
#pragma once

#include "watch_rules.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace halvik::soak {

class LinePipe {
public:
    LinePipe();
    LinePipe(const LinePipe &) = delete;
    LinePipe &operator=(const LinePipe &) = delete;
    // Waits for the reader: the child must have ended (or never started) by then.
    ~LinePipe();

    // The end the child inherits; nullptr when the pipe could not be made.
    HANDLE ChildEnd() const { return write_; }

    // Once the child has started: the pipe then ends when the child's copy closes.
    void StartReading();
    // The lines read since the last call.
    std::vector<ArrivedLine> Take();
    // False when the child still held the pipe open after the wait.
    bool WaitForEnd(DWORD timeoutMs);

private:
    void Read();

    HANDLE read_ = nullptr;
    HANDLE write_ = nullptr;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<ArrivedLine> lines_;
    bool done_ = false;
};

}  // namespace halvik::soak
