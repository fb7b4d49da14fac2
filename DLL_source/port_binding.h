// The binding to the port-I/O driver library and the two port primitives.
// Process-wide, unguarded state: callers serialise every call.
#ifndef HALVIK_PORT_BINDING_H
#define HALVIK_PORT_BINDING_H

#include <cstdint>

namespace halvik {

// One binding attempt: load the driver library (or reuse the module an earlier
// failed attempt still holds), resolve its three entry points and ask whether
// the driver is open. Leaves the ready flag alone.
bool Bind_Port_Driver();

// The ensure-bound test: true when ready, otherwise a fresh binding attempt
// whose success makes the library ready. Failures are never remembered.
bool Ensure_Bound();

// Frees the driver library, if held; the next port access binds afresh.
void Release_Port_Driver();

// Skipped silently when the driver cannot be bound.
void Port_Write(uint16_t port, uint16_t value);
// False when skipped; value then keeps what the caller put there.
bool Port_Read(uint16_t port, uint16_t &value);

}  // namespace halvik

#endif
