// SMBus host-controller transactions with the accelerometer, polled back to
// back against the port seam. Callers have made sure of the binding first.
#ifndef HALVIK_SMBUS_HOST_H
#define HALVIK_SMBUS_HOST_H

#include <cstdint>

#include "port_seam.h"

namespace halvik {

// Polls SMB_STATUS until busy is clear; false once limit_ms have elapsed. The
// time test comes first, so an idle status read at the limit still times out.
// status starts at 0 and ends holding the last value read.
bool Wait_Host_Idle(Port_Seam &host, uint32_t limit_ms, uint16_t &status);

// Polls SMB_STATUS for the done flag and acknowledges it; false when more than
// BUS_DONE_TIMEOUT_MS passed without it (SMB_STATUS then stays unwritten).
bool Wait_Host_Done(Port_Seam &host);

// Writes every status flag as 1: clears whatever the host has left standing.
void Smb_Reset_Status(Port_Seam &host);

// Each returns GS_OK, GS_BUSY_TIMEOUT, GS_XFER_TIMEOUT or GS_DEVICE_ERROR;
// the out-parameter is written only with GS_OK.
int32_t Smb_Write_Byte_Data(Port_Seam &host, uint8_t reg, uint8_t value);
int32_t Smb_Read_Byte_Data(Port_Seam &host, uint8_t reg, uint8_t &value);
// reg supplies the low byte (SMB_DATA0), reg + 1 the high byte (SMB_DATA1).
int32_t Smb_Read_Word_Data(Port_Seam &host, uint8_t first_reg, uint16_t &value);

}  // namespace halvik

#endif
