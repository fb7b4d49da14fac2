#include "smbus_block_read.h"

#include <algorithm>
#include <array>

#include "Halvik_Gsensor.h"
#include "gsensor_constants.h"
#include "smbus_host.h"

namespace halvik {

namespace {

// The started transfer's one time limit.
class Transfer_Clock {
public:
    explicit Transfer_Clock(Port_Seam &host) : host_(host), start_(host.Now_Ms()) {}

    // Unsigned difference: right across the clock's wrap-around.
    bool Expired() const { return host_.Now_Ms() - start_ >= BUS_XFER_TIMEOUT_MS; }

private:
    Port_Seam &host_;
    const uint32_t start_;
};

// Polls SMB_STATUS until ready(status); false once the transfer's time is up.
// As in Wait_Host_Idle, the time test comes before the status test.
template <typename Ready>
bool Poll_Status(Port_Seam &host, const Transfer_Clock &clock, Ready ready, uint16_t &status)
{
    for (;;) {
        host.Read_Port(SMB_STATUS, status);
        if (clock.Expired())
            return false;
        if (ready(status))
            return true;
    }
}

// An idle host, without the flags an earlier user left standing (BYTE_DONE
// among them) and with the block buffer and PEC off: the byte-by-byte
// handshake needs the buffer off, and another SMBus user may have left it on.
int32_t Prepare_Host(Port_Seam &host)
{
    uint16_t status;
    if (!Wait_Host_Idle(host, BUS_IDLE_TIMEOUT_MS, status))
        return GS_BUSY_TIMEOUT;
    if (status & SMB_STATUS_BLOCK_FLAGS)
        host.Write_Port(SMB_STATUS, status & SMB_STATUS_BLOCK_FLAGS);
    uint16_t aux = 0;
    host.Read_Port(SMB_AUX_CONTROL, aux);
    constexpr uint16_t in_the_way = SMB_AUX_E32B | SMB_AUX_PEC;
    if (aux & in_the_way)
        host.Write_Port(SMB_AUX_CONTROL, aux & 0xFF & ~in_the_way);
    return GS_OK;
}

// The register goes out in a write phase, then the host turns round with a
// repeated start to read: hence the write address, and the register in data1.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): register then length, as Smb_Read_I2c_Block takes them
void Start_Block_Read(Port_Seam &host, uint8_t first_reg, uint8_t length)
{
    host.Write_Port(SMB_ADDRESS, GSENSOR_ADDR_WRITE);
    host.Write_Port(SMB_DATA1, first_reg);
    const uint16_t last = length == 1 ? SMB_CONTROL_LAST_BYTE : 0;
    host.Write_Port(SMB_CONTROL, SMB_PROTOCOL_I2C_BLOCK_READ | last | SMB_CONTROL_START);
}

// The device or the bus refused: clear whatever stands, the error with it.
int32_t Fail_Transfer(Port_Seam &host, uint16_t status)
{
    host.Write_Port(SMB_STATUS, status & SMB_STATUS_BLOCK_FLAGS);
    return GS_DEVICE_ERROR;
}

int32_t Receive_Bytes(Port_Seam &host, const Transfer_Clock &clock, uint8_t *bytes, uint8_t length)
{
    const auto byte_or_error = [](uint16_t status) {
        return (status & (SMB_STATUS_BYTE_DONE | SMB_STATUS_ERRORS)) != 0;
    };
    for (uint8_t i = 1; i <= length; ++i) {
        uint16_t status = 0;
        if (!Poll_Status(host, clock, byte_or_error, status))
            return GS_XFER_TIMEOUT;
        if (status & SMB_STATUS_ERRORS)
            return Fail_Transfer(host, status);
        uint16_t byte = 0;
        host.Read_Port(SMB_BLOCK_DATA, byte);
        bytes[i - 1] = static_cast<uint8_t>(byte);
        // The host decides whether to acknowledge the next byte when BYTE_DONE
        // is cleared: LAST_BYTE written after the clear races the byte on the wire.
        if (i + 1 == length)
            host.Write_Port(SMB_CONTROL, SMB_PROTOCOL_I2C_BLOCK_READ | SMB_CONTROL_LAST_BYTE);
        host.Write_Port(SMB_STATUS, SMB_STATUS_BYTE_DONE);
    }
    return GS_OK;
}

int32_t Finish_Transfer(Port_Seam &host, const Transfer_Clock &clock)
{
    const auto idle = [](uint16_t status) { return (status & SMB_STATUS_BUSY) == 0; };
    uint16_t status = 0;
    if (!Poll_Status(host, clock, idle, status))
        return GS_XFER_TIMEOUT;
    if (status & SMB_STATUS_ERRORS)
        return Fail_Transfer(host, status);
    return Wait_Host_Done(host) ? GS_OK : GS_XFER_TIMEOUT;
}

// Stops a transfer that ran out of time, whatever byte it is at: a host left
// mid-block would hold the bus for everyone.
void Kill_Transfer(Port_Seam &host)
{
    host.Write_Port(SMB_CONTROL, SMB_CONTROL_KILL);
    const uint32_t start = host.Now_Ms();
    uint16_t status = 0;
    do {
        host.Read_Port(SMB_STATUS, status);
    } while ((status & SMB_STATUS_FAILED) == 0 && host.Now_Ms() - start < BUS_KILL_TIMEOUT_MS);
    host.Write_Port(SMB_CONTROL, 0);
    host.Write_Port(SMB_STATUS, SMB_STATUS_BLOCK_FLAGS);
}

}  // namespace

int32_t Smb_Read_I2c_Block(Port_Seam &host, uint8_t first_reg, uint8_t *data, uint8_t length)
{
    if (length < 1 || length > SMB_BLOCK_MAX)
        return GS_BAD_ARGUMENT;
    const int32_t prepared = Prepare_Host(host);
    if (prepared != GS_OK)
        return prepared;
    Start_Block_Read(host, first_reg, length);
    const Transfer_Clock clock(host);
    std::array<uint8_t, SMB_BLOCK_MAX> bytes{};
    int32_t result = Receive_Bytes(host, clock, bytes.data(), length);
    if (result == GS_OK)
        result = Finish_Transfer(host, clock);
    if (result == GS_XFER_TIMEOUT)
        Kill_Transfer(host);
    if (result == GS_OK)
        std::copy(bytes.begin(), bytes.begin() + length, data);
    return result;
}

}  // namespace halvik
