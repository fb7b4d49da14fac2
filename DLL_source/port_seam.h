// The narrow seam between the bus sequences and the machine: the binding test,
// one port read, one port write and the millisecond clock. The library runs on
// the driver library and timeGetTime; tests play a scripted host and clock.
#ifndef HALVIK_PORT_SEAM_H
#define HALVIK_PORT_SEAM_H

#include <cstdint>

namespace halvik {

class Port_Seam {
public:
    // True when the port-I/O driver is bound, binding it first if need be.
    virtual bool Ensure_Bound() = 0;
    // Reads a port into value; false (value untouched) when the read was skipped.
    virtual bool Read_Port(uint16_t port, uint16_t &value) = 0;
    virtual void Write_Port(uint16_t port, uint16_t value) = 0;
    // Milliseconds on a wrapping 32-bit clock.
    virtual uint32_t Now_Ms() = 0;

protected:
    ~Port_Seam() = default;
};

}  // namespace halvik

#endif
