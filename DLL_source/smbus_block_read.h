// The I2C block read, byte by byte, for chipsets whose host can do it (ICH5
// and later). The host reports each byte with BYTE_DONE and holds the bus
// until that flag is cleared, so the block read keeps the host busy between
// bytes and has to be driven to its end, or stopped, by the caller.
#ifndef HALVIK_SMBUS_BLOCK_READ_H
#define HALVIK_SMBUS_BLOCK_READ_H

#include <cstdint>

#include "port_seam.h"

namespace halvik {

// Reads length bytes (1 to SMB_BLOCK_MAX) from the accelerometer, from
// first_reg on, in one transaction. Returns GS_OK, GS_BUSY_TIMEOUT (nothing
// written), GS_XFER_TIMEOUT (the transfer was killed), GS_DEVICE_ERROR, or
// GS_BAD_ARGUMENT for a length out of range (no port touched). data is
// written only with GS_OK. Every path that started the transfer leaves
// BYTE_DONE clear: the other sequences never clear it, and a host waiting on
// it holds the bus for every SMBus user.
//
// One time limit, BUS_XFER_TIMEOUT_MS from the start write, covers the bytes
// and the host's going idle; the done flag is then awaited as the other
// sequences await it. Any time-out kills the transfer.
int32_t Smb_Read_I2c_Block(Port_Seam &host, uint8_t first_reg, uint8_t *data, uint8_t length);

}  // namespace halvik

#endif
