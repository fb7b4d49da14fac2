/*
 * Reads a process's counters from outside and joins them into one sample. SampleCounters is all or
 * nothing: when memory, handles or GDI objects cannot be read, it returns nothing rather than a
 * zero that would pass for a drop. The window count has no failure value of its own.
 */
#include "process_counters.h"

#include "window_lookup.h"

#include <psapi.h>

namespace halvik::soak {

std::optional<uint64_t> PrivateBytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&memory), sizeof memory)) {
        return std::nullopt;
    }
    // Windows fills both; Wine only the first.
    return memory.PrivateUsage != 0 ? memory.PrivateUsage : memory.PagefileUsage;
}

uint32_t UserObjectCount(DWORD processId) {
    uint32_t count = 0;
    for (HWND window : ui::TopLevelWindows(processId)) {
        // The window itself plus its listed children: one with 12 children adds 13.
        count += 1 + static_cast<uint32_t>(ui::ChildWindows(window).size());
    }
    return count;
}

std::optional<ProcessCounters> SampleCounters(HANDLE process, DWORD processId) {
    const auto privateBytes = PrivateBytes(process);
    const auto handles = HandleCount(processId);
    const auto gdiObjects = GdiObjectCount(process, processId);
    if (!privateBytes || !handles || !gdiObjects) {
        return std::nullopt;
    }
    return ProcessCounters{*privateBytes, *handles, *gdiObjects, UserObjectCount(processId)};
}

}  // namespace halvik::soak
