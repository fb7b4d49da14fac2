/*
 * Plays a host controller and its clock for tests: scripts loaded beforehand answer the port and
 * clock reads, and each answered read and each write goes into one ordered record. The filters and
 * counts are worked out from that record afterwards. Writes never change what later reads return,
 * so a test must script the status a real host would show in reply.
 */
#include "scripted_host.h"

#include <iomanip>

#include "expected_ports.h"

namespace halvik_test {

std::ostream &operator<<(std::ostream &out, const Port_Access &access)
{
    return out << (access.kind == Port_Access::READ ? "R " : "W ") << std::hex << std::uppercase
               << access.port << ' ' << std::setw(2) << std::setfill('0') << access.value << std::dec;
}

void Scripted_Host::Script_Status(std::vector<uint16_t> values)
{
    // The list must not be empty, because Read_Port takes its front without checking.
    status_script_.assign(values.begin(), values.end());
}

void Scripted_Host::Script_Clock(std::vector<uint32_t> values, uint32_t step_ms)
{
    clock_script_.assign(values.begin(), values.end());
    clock_step_ = step_ms;
    clock_started_ = false;
}

void Scripted_Host::Script_Port(uint16_t port, std::vector<uint16_t> values)
{
    port_scripts_[port].assign(values.begin(), values.end());
}

std::vector<Port_Access> Scripted_Host::Writes() const
{
    std::vector<Port_Access> writes;
    for (const Port_Access &access : accesses_)
        if (access.kind == Port_Access::WRITE)
            writes.push_back(access);
    return writes;
}

int Scripted_Host::Status_Reads() const
{
    int count = 0;
    for (const Port_Access &access : accesses_)
        count += access.kind == Port_Access::READ && access.port == SMB_STATUS;
    return count;
}

int Scripted_Host::Data_Reads() const
{
    int count = 0;
    for (const Port_Access &access : accesses_)
        count += access.kind == Port_Access::READ && (access.port == SMB_DATA0 || access.port == SMB_DATA1);
    return count;
}

bool Scripted_Host::Read_Port(uint16_t port, uint16_t &value)
{
    // A skipped read leaves value as it was and does not enter the record.
    if (skip_reads_)
        return false;
    if (port == SMB_STATUS) {
        value = status_script_.front();
        if (status_script_.size() > 1)
            status_script_.pop_front();
    } else if (!port_scripts_[port].empty()) {
        std::deque<uint16_t> &script = port_scripts_[port];
        value = script.front();
        if (script.size() > 1)
            script.pop_front();
    } else {
        value = ports_[port];
    }
    accesses_.push_back(Read(port, value));
    return true;
}

void Scripted_Host::Write_Port(uint16_t port, uint16_t value)
{
    accesses_.push_back(Write(port, value));
}

uint32_t Scripted_Host::Now_Ms()
{
    // After Script_Clock({0, 0, 100, 5100}) the fifth read gives 5101 with the default step; with
    // no script at all the reads give 0, 1, 2.
    if (!clock_script_.empty()) {
        clock_ = clock_script_.front();
        clock_script_.pop_front();
    } else if (clock_started_) {
        clock_ += clock_step_;
    }
    clock_started_ = true;
    return clock_;
}

}  // namespace halvik_test
