#include "smbus_host.h"

#include "Halvik_Gsensor.h"
#include "gsensor_constants.h"

namespace halvik {

bool Wait_Host_Idle(Port_Seam &host, uint32_t limit_ms, uint16_t &status)
{
    const uint32_t start = host.Now_Ms();
    status = 0;
    for (;;) {
        host.Read_Port(SMB_STATUS, status);
        // Unsigned difference: right across the clock's wrap-around.
        if (host.Now_Ms() - start >= limit_ms)
            return false;
        if ((status & SMB_STATUS_BUSY) == 0)
            return true;
    }
}

bool Wait_Host_Done(Port_Seam &host)
{
    const uint32_t start = host.Now_Ms();
    uint16_t status = 0;
    do {
        host.Read_Port(SMB_STATUS, status);
        if (status & SMB_STATUS_DONE) {
            host.Write_Port(SMB_STATUS, SMB_STATUS_DONE);
            return true;
        }
    } while (host.Now_Ms() - start <= BUS_DONE_TIMEOUT_MS);
    return false;
}

void Smb_Reset_Status(Port_Seam &host)
{
    host.Write_Port(SMB_STATUS, SMB_STATUS_RESET_ALL);
}

namespace {

// Waits for an idle host, clears the done and error flags an earlier
// transaction left behind (a host refuses to start while an error stands),
// then loads the transaction and starts it with the control write.
int32_t Start_Transaction(Port_Seam &host, uint16_t address, uint8_t reg, const uint8_t *data0,
                          uint16_t control)
{
    uint16_t status;
    if (!Wait_Host_Idle(host, BUS_IDLE_TIMEOUT_MS, status))
        return GS_BUSY_TIMEOUT;
    if (status & SMB_STATUS_OUTCOME)
        host.Write_Port(SMB_STATUS, status & SMB_STATUS_OUTCOME);
    host.Write_Port(SMB_ADDRESS, address);
    host.Write_Port(SMB_COMMAND, reg);
    if (data0 != nullptr)
        host.Write_Port(SMB_DATA0, *data0);
    host.Write_Port(SMB_CONTROL, control);
    return GS_OK;
}

// Waits for the host to end the started transaction. An error flag means the
// device or the bus refused it: the flags are cleared and no data is valid.
int32_t Await_Transaction_End(Port_Seam &host)
{
    uint16_t status;
    if (!Wait_Host_Idle(host, BUS_XFER_TIMEOUT_MS, status))
        return GS_XFER_TIMEOUT;
    if (status & SMB_STATUS_ERRORS) {
        host.Write_Port(SMB_STATUS, status & SMB_STATUS_ERRORS);
        return GS_DEVICE_ERROR;
    }
    return GS_OK;
}

// Runs a whole transaction up to its data phase.
int32_t Run_Transaction(Port_Seam &host, uint16_t address, uint8_t reg, const uint8_t *data0,
                        uint16_t control)
{
    const int32_t started = Start_Transaction(host, address, reg, data0, control);
    if (started != GS_OK)
        return started;
    return Await_Transaction_End(host);
}

}  // namespace

int32_t Smb_Write_Byte_Data(Port_Seam &host, uint8_t reg, uint8_t value)
{
    const int32_t result = Run_Transaction(host, GSENSOR_ADDR_WRITE, reg, &value, SMB_START_BYTE_DATA);
    if (result != GS_OK)
        return result;
    return Wait_Host_Done(host) ? GS_OK : GS_XFER_TIMEOUT;
}

int32_t Smb_Read_Byte_Data(Port_Seam &host, uint8_t reg, uint8_t &value)
{
    const int32_t result = Run_Transaction(host, GSENSOR_ADDR_READ, reg, nullptr, SMB_START_BYTE_DATA);
    if (result != GS_OK)
        return result;
    // The data port is read before the done flag is acknowledged.
    uint16_t data = 0;
    host.Read_Port(SMB_DATA0, data);
    if (!Wait_Host_Done(host))
        return GS_XFER_TIMEOUT;
    value = static_cast<uint8_t>(data);
    return GS_OK;
}

int32_t Smb_Read_Word_Data(Port_Seam &host, uint8_t first_reg, uint16_t &value)
{
    const int32_t result = Run_Transaction(host, GSENSOR_ADDR_READ, first_reg, nullptr, SMB_START_WORD_DATA);
    if (result != GS_OK)
        return result;
    uint16_t low = 0;
    uint16_t high = 0;
    host.Read_Port(SMB_DATA0, low);
    host.Read_Port(SMB_DATA1, high);
    if (!Wait_Host_Done(host))
        return GS_XFER_TIMEOUT;
    value = static_cast<uint16_t>(((high & 0xFF) << 8) | (low & 0xFF));
    return GS_OK;
}

}  // namespace halvik
