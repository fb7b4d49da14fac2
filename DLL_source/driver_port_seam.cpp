/*
 * Forwards each seam call to the process-wide driver binding or the system clock, through one
 * shared object without state.
 */
#include "driver_port_seam.h"

#include <windows.h>
#include <mmsystem.h>

#include "port_binding.h"

namespace halvik {

namespace {

class Driver_Seam final : public Port_Seam {
public:
    // Without the qualifier the name would find this method itself and recurse endlessly.
    bool Ensure_Bound() override { return halvik::Ensure_Bound(); }
    bool Read_Port(uint16_t port, uint16_t &value) override { return Port_Read(port, value); }
    void Write_Port(uint16_t port, uint16_t value) override { Port_Write(port, value); }
    uint32_t Now_Ms() override { return timeGetTime(); }
};

}  // namespace

Port_Seam &Driver_Port_Seam()
{
    static Driver_Seam seam;
    return seam;
}

}  // namespace halvik
