// A host controller and millisecond clock played from a script, behind the
// library's port seam. Every port access is recorded in order.
#ifndef HALVIK_TESTS_SCRIPTED_HOST_H
#define HALVIK_TESTS_SCRIPTED_HOST_H

#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <vector>

#include "port_seam.h"

namespace halvik_test {

struct Port_Access {
    enum Kind { READ, WRITE } kind;
    uint16_t port;
    uint16_t value;

    bool operator==(const Port_Access &other) const
    {
        return kind == other.kind && port == other.port && value == other.value;
    }
};

inline Port_Access Read(uint16_t port, uint16_t value) { return {Port_Access::READ, port, value}; }
inline Port_Access Write(uint16_t port, uint16_t value) { return {Port_Access::WRITE, port, value}; }

std::ostream &operator<<(std::ostream &out, const Port_Access &access);

class Scripted_Host final : public halvik::Port_Seam {
public:
    // Successive reads of SMB_STATUS return these; the last one repeats.
    void Script_Status(std::vector<uint16_t> values);
    // Successive clock reads return these; afterwards the clock goes on from
    // the last value in steps of step_ms per read (wrapping like the real one).
    void Script_Clock(std::vector<uint32_t> values, uint32_t step_ms = 1);
    // What reads of any other port return (0 when never set).
    void Set_Port(uint16_t port, uint16_t value) { ports_[port] = value; }
    // Successive reads of another port return these instead; the last one repeats.
    void Script_Port(uint16_t port, std::vector<uint16_t> values);

    void Set_Bound(bool bound) { bound_ = bound; }
    // Every port read is skipped, as when the binding is lost mid-sequence.
    void Skip_Reads() { skip_reads_ = true; }

    const std::vector<Port_Access> &Accesses() const { return accesses_; }
    std::vector<Port_Access> Writes() const;
    int Status_Reads() const;
    int Data_Reads() const;
    // How often the library asked whether the driver is bound.
    int Bind_Checks() const { return bind_checks_; }
    uint32_t Last_Clock() const { return clock_; }

    bool Ensure_Bound() override
    {
        ++bind_checks_;
        return bound_;
    }
    bool Read_Port(uint16_t port, uint16_t &value) override;
    void Write_Port(uint16_t port, uint16_t value) override;
    uint32_t Now_Ms() override;

private:
    std::deque<uint16_t> status_script_{0x00};
    std::deque<uint32_t> clock_script_;
    uint32_t clock_ = 0;
    uint32_t clock_step_ = 1;
    bool clock_started_ = false;
    std::map<uint16_t, uint16_t> ports_;
    std::map<uint16_t, std::deque<uint16_t>> port_scripts_;
    int bind_checks_ = 0;
    bool bound_ = true;
    bool skip_reads_ = false;
    std::vector<Port_Access> accesses_;
};

}  // namespace halvik_test

#endif
