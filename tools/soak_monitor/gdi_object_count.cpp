// GDI objects from the handle table the process's PEB points to. Windows shares
// one table per session and marks each entry with its owner; Wine 8 keeps a
// table in each process and leaves the owner 0, so an entry counts when it is
// in use and its owner is either this process or unset.
#include "process_counters.h"

#include <cstddef>
#include <vector>

namespace halvik::soak {

namespace {

constexpr ULONG kProcessBasicInformation = 0;
constexpr size_t kPebGdiSharedHandleTableOffset = 0xF8;  // x64 PEB
constexpr size_t kGdiMaxHandleCount = 0x10000;

struct ProcessBasicInformation {
    LONG exitStatus;
    PVOID pebBaseAddress;
    ULONG_PTR affinityMask;
    LONG basePriority;
    ULONG_PTR uniqueProcessId;
    ULONG_PTR inheritedFromUniqueProcessId;
};

struct GdiHandleEntry {
    UINT64 object;
    USHORT ownerProcessId;  // low 16 bits of the owner's id on Windows
    USHORT ownerLockAndCount;
    USHORT unique;
    UCHAR type;  // 0: free
    UCHAR flags;
    UINT64 userPointer;
};
static_assert(sizeof(GdiHandleEntry) == 24, "the entry layout of the 64-bit table");

using NtQueryInformationProcessFn = LONG(WINAPI *)(HANDLE process, ULONG infoClass, PVOID buffer, ULONG length,
                                                   PULONG returned);

NtQueryInformationProcessFn QueryFunction() {
    static const auto function = reinterpret_cast<NtQueryInformationProcessFn>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    return function;
}

bool ReadRemote(HANDLE process, const void *address, void *into, size_t size) {
    SIZE_T copied = 0;
    return ReadProcessMemory(process, address, into, size, &copied) && copied == size;
}

}  // namespace

std::optional<uint32_t> GdiObjectCount(HANDLE process, DWORD processId) {
    const NtQueryInformationProcessFn query = QueryFunction();
    ProcessBasicInformation basic{};
    if (query == nullptr || query(process, kProcessBasicInformation, &basic, sizeof basic, nullptr) < 0) {
        return std::nullopt;
    }
    const auto *peb = static_cast<const unsigned char *>(basic.pebBaseAddress);
    const void *table = nullptr;
    if (!ReadRemote(process, peb + kPebGdiSharedHandleTableOffset, &table, sizeof table)) {
        return std::nullopt;
    }
    if (table == nullptr) {
        return 0u;  // a console program that never loaded GDI has no table
    }
    std::vector<GdiHandleEntry> entries(kGdiMaxHandleCount);
    if (!ReadRemote(process, table, entries.data(), entries.size() * sizeof(GdiHandleEntry))) {
        return std::nullopt;
    }
    const auto owner = static_cast<USHORT>(processId & 0xFFFF);
    uint32_t count = 0;
    for (const GdiHandleEntry &entry : entries) {
        count += entry.type != 0 && (entry.ownerProcessId == 0 || entry.ownerProcessId == owner);
    }
    return count;
}

}  // namespace halvik::soak
