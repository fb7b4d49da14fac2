/*
 * Sorts a register number by fixed bounds; a write must pass both tests, a read only the reserved
 * one.
 */
#include "access_rules.h"

#include "gsensor_constants.h"

namespace halvik {

namespace {

bool Reserved(uint8_t reg)
{
    return reg >= GSENSOR_REG_RESERVED_FIRST && reg <= GSENSOR_REG_RESERVED_LAST;
}

bool Read_Only(uint8_t reg)
{
    // Both ends of the data range count: 0x37 is read-only, 0x38 is not.
    return reg == GSENSOR_REG_DEVID || reg == GSENSOR_REG_ACT_TAP_STATUS || reg == GSENSOR_REG_INT_SOURCE ||
           (reg >= GSENSOR_REG_DATAX0 && reg <= GSENSOR_REG_DATAZ1) || reg == GSENSOR_REG_FIFO_STATUS;
}

}  // namespace

bool Register_Readable(uint8_t reg)
{
    return !Reserved(reg);
}

bool Register_Writable(uint8_t reg)
{
    return !Reserved(reg) && !Read_Only(reg);
}

}  // namespace halvik
