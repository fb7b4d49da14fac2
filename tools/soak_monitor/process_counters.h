// What a soak watches of a process from outside: its private memory and its
// kernel, GDI and USER objects, each counted where Wine keeps real figures.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

namespace halvik::soak {

struct ProcessCounters {
    // PagefileUsage: Wine 8 leaves PrivateUsage at 0 and fills this from the
    // Unix process's RssAnon (plus VmSwap), the anonymous memory it holds.
    uint64_t privateBytes = 0;
    // Entries of NtQuerySystemInformation(SystemHandleInformation) owned by the process.
    uint32_t handles = 0;
    // Live entries of the GDI handle table the process's PEB points to.
    uint32_t gdiObjects = 0;
    // Its windows, top-level and child; GetGuiResources is a stub in Wine.
    uint32_t userObjects = 0;
};

// Nothing when the process cannot be read (it has ended, or access is refused).
// `process` needs PROCESS_QUERY_INFORMATION and PROCESS_VM_READ.
std::optional<ProcessCounters> SampleCounters(HANDLE process, DWORD processId);

// Each counter on its own, for the figures a soak prints.
std::optional<uint64_t> PrivateBytes(HANDLE process);
std::optional<uint32_t> HandleCount(DWORD processId);
std::optional<uint32_t> GdiObjectCount(HANDLE process, DWORD processId);
uint32_t UserObjectCount(DWORD processId);

}  // namespace halvik::soak
