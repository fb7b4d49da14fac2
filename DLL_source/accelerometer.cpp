#include "accelerometer.h"

#include <algorithm>
#include <cstddef>

#include "Halvik_Gsensor.h"
#include "access_rules.h"
#include "bus_lock.h"
#include "gsensor_constants.h"
#include "smbus_block_read.h"
#include "smbus_host.h"

namespace halvik {

int32_t Accel_Init(Port_Seam &host, Bus_Lock_Seam &lock)
{
    if (!host.Ensure_Bound())
        return GS_NO_DRIVER;
    const Bus_Hold hold(lock);
    if (hold.Timed_Out())
        return GS_BUSY_TIMEOUT;
    Smb_Reset_Status(host);
    return Smb_Write_Byte_Data(host, GSENSOR_REG_POWER_CTL, GSENSOR_POWER_CTL_MEASURE);
}

int32_t Accel_Read(Port_Seam &host, Bus_Lock_Seam &lock, uint8_t reg, uint8_t *value)
{
    if (!host.Ensure_Bound())
        return GS_NO_DRIVER;
    if (!Register_Readable(reg))
        return GS_BAD_REGISTER;
    const Bus_Hold hold(lock);
    if (hold.Timed_Out())
        return GS_BUSY_TIMEOUT;
    uint8_t byte;
    const int32_t result = Smb_Read_Byte_Data(host, reg, byte);
    if (result == GS_OK)
        *value = byte;
    return result;
}

int32_t Accel_Write(Port_Seam &host, Bus_Lock_Seam &lock, uint8_t reg, uint8_t value)
{
    if (!host.Ensure_Bound())
        return GS_NO_DRIVER;
    if (!Register_Writable(reg))
        return GS_BAD_REGISTER;
    const Bus_Hold hold(lock);
    if (hold.Timed_Out())
        return GS_BUSY_TIMEOUT;
    return Smb_Write_Byte_Data(host, reg, value);
}

int32_t Accel_Read_Axis(Port_Seam &host, Bus_Lock_Seam &lock, Axis axis, int16_t *sample)
{
    if (!host.Ensure_Bound())
        return GS_NO_DRIVER;
    const uint8_t first_reg = axis == Axis::X   ? GSENSOR_REG_DATAX0
                              : axis == Axis::Y ? GSENSOR_REG_DATAY0
                                                : GSENSOR_REG_DATAZ0;
    const Bus_Hold hold(lock);
    if (hold.Timed_Out())
        return GS_BUSY_TIMEOUT;
    uint16_t word;
    const int32_t result = Smb_Read_Word_Data(host, first_reg, word);
    if (result == GS_OK)
        *sample = To_Signed_Sample(word);
    return result;
}

namespace {

// One sample's three axes, each low byte first, into xyz[0..2].
int32_t Read_Sample(Port_Seam &host, int16_t *xyz)
{
    uint8_t bytes[GSENSOR_SAMPLE_BYTES];
    const int32_t result = Smb_Read_I2c_Block(host, GSENSOR_REG_DATAX0, bytes, GSENSOR_SAMPLE_BYTES);
    if (result != GS_OK)
        return result;
    for (size_t axis = 0; axis < 3; ++axis)
        xyz[axis] = To_Signed_Sample(static_cast<uint16_t>(bytes[2 * axis] | bytes[2 * axis + 1] << 8));
    return GS_OK;
}

}  // namespace

int32_t Accel_Read_Xyz(Port_Seam &host, Bus_Lock_Seam &lock, int16_t *x, int16_t *y, int16_t *z)
{
    if (x == nullptr || y == nullptr || z == nullptr)
        return GS_BAD_ARGUMENT;
    if (!host.Ensure_Bound())
        return GS_NO_DRIVER;
    const Bus_Hold hold(lock);
    if (hold.Timed_Out())
        return GS_BUSY_TIMEOUT;
    int16_t xyz[3];
    const int32_t result = Read_Sample(host, xyz);
    if (result == GS_OK) {
        *x = xyz[0];
        *y = xyz[1];
        *z = xyz[2];
    }
    return result;
}

int32_t Accel_Read_Fifo(Port_Seam &host, Bus_Lock_Seam &lock, int16_t *xyz, int32_t capacity, int32_t *count,
                        uint8_t *fifo_status)
{
    if (xyz == nullptr || capacity < 1 || count == nullptr || fifo_status == nullptr)
        return GS_BAD_ARGUMENT;
    *count = 0;
    if (!host.Ensure_Bound())
        return GS_NO_DRIVER;
    const Bus_Hold hold(lock);
    if (hold.Timed_Out())
        return GS_BUSY_TIMEOUT;
    uint8_t status_byte;
    int32_t result = Smb_Read_Byte_Data(host, GSENSOR_REG_FIFO_STATUS, status_byte);
    if (result != GS_OK)
        return result;
    *fifo_status = status_byte;
    const int32_t entries = status_byte & GSENSOR_FIFO_ENTRIES_MASK;
    // Each block read pops an entry: one read and not stored would be lost.
    const int32_t wanted = std::min(entries, capacity);
    for (int32_t stored = 0; stored < wanted; ++stored) {
        result = Read_Sample(host, xyz + 3 * static_cast<ptrdiff_t>(stored));
        if (result != GS_OK)
            return result;
        *count = stored + 1;
    }
    return GS_OK;
}

// A block read skips the access rules: the registers it sends must lie past the reserved ones.
static_assert(GSENSOR_REG_ACT_TAP_STATUS > GSENSOR_REG_RESERVED_LAST, "the event registers are readable");

int32_t Accel_Read_Events(Port_Seam &host, Bus_Lock_Seam &lock, uint8_t *int_source, uint8_t *act_tap_status)
{
    if (int_source == nullptr || act_tap_status == nullptr)
        return GS_BAD_ARGUMENT;
    if (!host.Ensure_Bound())
        return GS_NO_DRIVER;
    const Bus_Hold hold(lock);
    if (hold.Timed_Out())
        return GS_BUSY_TIMEOUT;
    uint8_t bytes[GSENSOR_EVENT_BYTES];
    const int32_t result = Smb_Read_I2c_Block(host, GSENSOR_REG_ACT_TAP_STATUS, bytes, GSENSOR_EVENT_BYTES);
    if (result == GS_OK) {
        *int_source = bytes[GSENSOR_EVENT_BYTES - 1];
        *act_tap_status = bytes[0];
    }
    return result;
}

int16_t To_Signed_Sample(uint16_t word)
{
    // Spelled out rather than cast: the conversion of values above 0x7FFF is
    // implementation-defined before C++20.
    return static_cast<int16_t>(word < 0x8000 ? static_cast<int32_t>(word) : static_cast<int32_t>(word) - 0x10000);
}

}  // namespace halvik
