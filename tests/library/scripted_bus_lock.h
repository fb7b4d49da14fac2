// The system-wide SMBus lock played from a script, behind the library's lock
// seam. It notes where in the host's port accesses it was taken and given back.
#ifndef HALVIK_TESTS_SCRIPTED_BUS_LOCK_H
#define HALVIK_TESTS_SCRIPTED_BUS_LOCK_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bus_lock_seam.h"
#include "scripted_host.h"

namespace halvik_test {

class Scripted_Bus_Lock final : public halvik::Bus_Lock_Seam {
public:
    explicit Scripted_Bus_Lock(const Scripted_Host &host) : host_(host) {}

    // What every wait answers.
    void Answer(halvik::Bus_Lock_Wait answer) { answer_ = answer; }

    halvik::Bus_Lock_Wait Wait_Bus_Lock(uint32_t limit_ms) override
    {
        limits_.push_back(limit_ms);
        if (answer_ == halvik::Bus_Lock_Wait::ACQUIRED || answer_ == halvik::Bus_Lock_Wait::ABANDONED) {
            ++holds_;
            taken_at_.push_back(host_.Accesses().size());
        }
        return answer_;
    }

    void Release_Bus_Lock() override
    {
        --holds_;
        released_at_.push_back(host_.Accesses().size());
    }

    // The limit of each wait, in order.
    const std::vector<uint32_t> &Waits() const { return limits_; }
    // How many port accesses the host had seen at each take and each release.
    const std::vector<size_t> &Taken_At() const { return taken_at_; }
    const std::vector<size_t> &Released_At() const { return released_at_; }
    // Takes minus releases: negative when released more often than taken.
    int Holds() const { return holds_; }

private:
    const Scripted_Host &host_;
    halvik::Bus_Lock_Wait answer_ = halvik::Bus_Lock_Wait::ACQUIRED;
    std::vector<uint32_t> limits_;
    std::vector<size_t> taken_at_;
    std::vector<size_t> released_at_;
    int holds_ = 0;
};

}  // namespace halvik_test

#endif
