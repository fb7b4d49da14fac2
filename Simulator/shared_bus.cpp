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
// How long the last holder stands back for a waiting process before it takes
// the lock again anyway (a waiter may have been preempted).
constexpr unsigned COURTESY_SPINS = 1000;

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
    // Without these a process polling the status port in a loop would take
    // the lock back at once, every time, and starve a process waiting for it.
    volatile LONG last_owner;
    volatile LONG waiter;       // a process waiting for the lock; 0 when none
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
    // The last holder stands back for a waiting process, for a while: one
    // that does not come (preempted, or dead) is forgotten until it waits again.
    const LONG waiter = section_->waiter;
    if (waiter != 0 && waiter != self_ && section_->last_owner == self_) {
        unsigned spin = 0;
        while (section_->last_owner == self_ && ++spin < COURTESY_SPINS) {
            YieldProcessor();
        }
        if (spin == COURTESY_SPINS) {
            InterlockedCompareExchange(&section_->waiter, 0, waiter);
        }
    }
    wait_for_lock();
    section_->last_owner = self_;
    InterlockedCompareExchange(&section_->waiter, 0, self_);
}

void SharedBus::wait_for_lock() {
    unsigned spins = 0;
    unsigned yields = 0;
    for (;;) {
        const LONG owner = InterlockedCompareExchange(&section_->owner, self_, 0);
        // Our own id on the lock can only be a dead process whose id we were
        // given: the stand-in is single-threaded and never locks twice.
        if (owner == 0 || owner == self_) {
            return;
        }
        section_->waiter = self_;
        if (++spins < SPINS_BEFORE_YIELD) {
            YieldProcessor();
            continue;
        }
        if (++yields % YIELDS_BETWEEN_OWNER_CHECKS == 0 && process_has_ended(owner) &&
            InterlockedCompareExchange(&section_->owner, self_, owner) == owner) {
            return;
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
