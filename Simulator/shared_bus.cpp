#include "shared_bus.h"

#include <windows.h>

#include <utility>

namespace halvik::sim {

namespace {

// Local to the session, like the processes that share one simulated machine.
constexpr char SECTION_PREFIX[] = "HalvikInpoutSimBus.";

// Busy-waiting stays short: a port access holds the lock for well under a
// microsecond, unless its holder was preempted or has died.
constexpr unsigned SPINS_BEFORE_YIELD = 64;
constexpr unsigned YIELDS_BETWEEN_OWNER_CHECKS = 256;

bool process_has_ended(long pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process any more
    }
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

}  // namespace

struct SharedBus::Section {
    volatile LONG owner;        // process id of the lock's holder; 0 when free
    volatile LONG initialised;  // written only under the lock
    BusState state;
};

std::unique_ptr<SharedBus> SharedBus::join(const std::string& name) {
    const std::string section_name = SECTION_PREFIX + name;
    // A new section comes zero-filled: free lock, not initialised.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Section),
                                        section_name.c_str());
    if (mapping == nullptr) {
        return nullptr;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Section));
    if (view == nullptr) {
        CloseHandle(mapping);
        return nullptr;
    }
    return std::unique_ptr<SharedBus>(new SharedBus(name, mapping, static_cast<Section*>(view)));
}

SharedBus::SharedBus(std::string name, void* mapping, Section* section)
    : name_(std::move(name)), mapping_(mapping), section_(section), self_(static_cast<long>(GetCurrentProcessId())) {}

SharedBus::~SharedBus() {
    UnmapViewOfFile(section_);
    CloseHandle(mapping_);
}

void SharedBus::lock() {
    unsigned spins = 0;
    unsigned yields = 0;
    for (;;) {
        const LONG owner = InterlockedCompareExchange(&section_->owner, self_, 0);
        if (owner == 0) {
            return;
        }
        // Our own id on the lock can only be a dead process whose id we were
        // given: the stand-in is single-threaded and never locks twice.
        if (owner == self_) {
            if (InterlockedCompareExchange(&section_->owner, self_, owner) == owner) {
                return;
            }
            continue;
        }
        if (++spins < SPINS_BEFORE_YIELD) {
            YieldProcessor();
            continue;
        }
        if (++yields % YIELDS_BETWEEN_OWNER_CHECKS == 0 && process_has_ended(owner)) {
            if (InterlockedCompareExchange(&section_->owner, self_, owner) == owner) {
                return;
            }
        }
        SwitchToThread();
    }
}

void SharedBus::unlock() {
    InterlockedExchange(&section_->owner, 0);
}

BusState& SharedBus::state() {
    return section_->state;
}

bool SharedBus::initialised() const {
    return section_->initialised != 0;
}

void SharedBus::mark_initialised() {
    InterlockedExchange(&section_->initialised, 1);
}

}  // namespace halvik::sim
