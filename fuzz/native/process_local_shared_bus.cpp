// The shared bus for the native build, in place of the named section (a
// Windows object): a bus lives in this process, shared by every simulator here
// that joins its name, and ends with the last of them. The lock word becomes a
// check that no access locks a bus it already holds.
#include "shared_bus.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace halvik::sim {

struct SharedBus::Section {
    int members = 0;
    long owner = 0;  // 0 when free
    bool initialised = false;
    BusState state{};
};

namespace {

// The sections by name; the mapping each member holds is its section.
std::map<std::string, void*>& buses() {
    static std::map<std::string, void*> joined;
    return joined;
}

[[noreturn]] void misuse(const char* what) {
    (void)std::fprintf(stderr, "shared bus misused: %s\n", what);  // aborting anyway
    std::abort();
}

}  // namespace

std::unique_ptr<SharedBus> SharedBus::join(const std::string& name) {
    void*& mapping = buses()[name];
    if (mapping == nullptr) {
        mapping = new Section();
    }
    auto* section = static_cast<Section*>(mapping);
    ++section->members;
    return std::unique_ptr<SharedBus>(new SharedBus(name, mapping, section));
}

SharedBus::SharedBus(std::string name, void* mapping, Section* section)
    : name_(std::move(name)), mapping_(mapping), section_(section), self_(1) {}

SharedBus::~SharedBus() {
    if (section_->owner != 0) {
        misuse("left while locked");
    }
    if (--section_->members == 0) {
        buses().erase(name_);
        delete static_cast<Section*>(mapping_);
    }
}

void SharedBus::lock() {
    wait_for_lock();
}

void SharedBus::wait_for_lock() {
    if (section_->owner != 0) {
        misuse("locked twice");
    }
    section_->owner = self_;
}

void SharedBus::unlock() {
    if (section_->owner != self_) {
        misuse("unlocked while free");
    }
    section_->owner = 0;
}

BusState& SharedBus::state() {
    if (section_->owner != self_) {
        misuse("state seen without the lock");
    }
    return section_->state;
}

bool SharedBus::initialised() const {
    return section_->initialised;
}

void SharedBus::mark_initialised() {
    section_->initialised = true;
}

}  // namespace halvik::sim
