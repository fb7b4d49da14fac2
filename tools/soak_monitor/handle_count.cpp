// Handles from the system-wide handle list: GetProcessHandleCount is not to be
// relied on under Wine, while its NtQuerySystemInformation lists every handle
// the server holds, with the owner's process id.
#include "process_counters.h"

#include <vector>

namespace halvik::soak {

namespace {

constexpr ULONG kSystemHandleInformation = 16;
// Negative as a LONG, like other NTSTATUS errors, so it has to be tested before the general check
// for status < 0.
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
// Eight doublings from the first 1 MiB reach this cap; a list that still does not fit then counts
// as a failure.
constexpr size_t kMaxBufferBytes = 256u << 20;

// Order and sizes must match what ntdll writes. In a 64-bit build an entry takes 24 bytes, the
// last four of them padding.
struct SystemHandleEntry {
    ULONG ownerPid;
    BYTE objectType;
    BYTE handleFlags;
    USHORT handleValue;
    PVOID objectPointer;
    ULONG accessMask;
};

// The array is declared with one element but runs on for count entries inside the caller's buffer.
struct SystemHandleInformation {
    ULONG count;
    SystemHandleEntry handles[1];
};

using NtQuerySystemInformationFn = LONG(WINAPI *)(ULONG infoClass, PVOID buffer, ULONG length, PULONG returned);

NtQuerySystemInformationFn QueryFunction() {
    static const auto function = reinterpret_cast<NtQuerySystemInformationFn>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    return function;
}

}  // namespace

// Nothing means the list could not be read; a process id that owns no entry gives 0.
std::optional<uint32_t> HandleCount(DWORD processId) {
    const NtQuerySystemInformationFn query = QueryFunction();
    if (query == nullptr) {
        return std::nullopt;
    }
    std::vector<unsigned char> buffer(1u << 20);
    for (;;) {
        ULONG returned = 0;
        const LONG status =
            query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &returned);
        if (status == kStatusInfoLengthMismatch && buffer.size() < kMaxBufferBytes) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status < 0) {
            return std::nullopt;
        }
        break;
    }
    const auto *info = reinterpret_cast<const SystemHandleInformation *>(buffer.data());
    uint32_t count = 0;
    for (ULONG i = 0; i < info->count; ++i) {
        count += info->handles[i].ownerPid == processId;
    }
    return count;
}

}  // namespace halvik::soak
