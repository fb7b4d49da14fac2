#include "access_rules.h"

namespace halvik {

namespace {

constexpr uint8_t REG_DEVID = 0;
constexpr uint8_t REG_RESERVED_FIRST = 1;
constexpr uint8_t REG_RESERVED_LAST = 28;
constexpr uint8_t REG_ACT_TAP_STATUS = 43;
constexpr uint8_t REG_INT_SOURCE = 48;
constexpr uint8_t REG_DATAX0 = 50;
constexpr uint8_t REG_DATAZ1 = 55;
constexpr uint8_t REG_FIFO_STATUS = 57;

bool Reserved(uint8_t reg)
{
    return reg >= REG_RESERVED_FIRST && reg <= REG_RESERVED_LAST;
}

bool Read_Only(uint8_t reg)
{
    return reg == REG_DEVID || reg == REG_ACT_TAP_STATUS || reg == REG_INT_SOURCE ||
           (reg >= REG_DATAX0 && reg <= REG_DATAZ1) || reg == REG_FIFO_STATUS;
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
