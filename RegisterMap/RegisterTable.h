// The accelerometer's register map, one row per register: register 0, one row that stands for
// the reserved registers 1 to 28, and 29 to 57, in register order. Every program that names,
// lists or describes a register reads it from here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// ReadOnly comes first and so has the value 0, which is what a value-initialised RegisterEntry
// holds.
enum class RegisterAccess { ReadOnly, ReadWrite, Reserved };

// One row of the map, a literal type so that the table can be built at compile time. The texts are
// views, so they must point at storage that outlives the row, as the string literals below do.
struct RegisterEntry
{
    uint8_t number;           // the first of the range for the reserved row
    std::string_view name;    // as the register map writes it ("DATAX0")
    std::string_view altName; // the register panel's spelling where it differs ("DATA_X0"), else empty
    RegisterAccess access;
    std::string_view description;

    // False for the reserved row as well as for read-only registers, so a false result does not
    // mean that the register may be read.
    constexpr bool Writable() const { return access == RegisterAccess::ReadWrite; }
    constexpr bool Reserved() const { return access == RegisterAccess::Reserved; }
};

inline constexpr uint8_t REG_DEVID = 0x00;
// Both ends belong to the range: 0x01 to 0x1C is 1 to 28, and the next register, 0x1D, is 29.
inline constexpr uint8_t FIRST_RESERVED_REGISTER = 0x01;
inline constexpr uint8_t LAST_RESERVED_REGISTER = 0x1C;
inline constexpr uint8_t REG_THRESH_TAP = 0x1D;
// The three offsets are consecutive, X, Y, Z; the simulator's list of settling registers writes Y
// as REG_OFSX + 1.
inline constexpr uint8_t REG_OFSX = 0x1E;
inline constexpr uint8_t REG_OFSY = 0x1F;
inline constexpr uint8_t REG_OFSZ = 0x20;
inline constexpr uint8_t REG_DUR = 0x21;
inline constexpr uint8_t REG_LATENT = 0x22;
inline constexpr uint8_t REG_WINDOW = 0x23;
inline constexpr uint8_t REG_THRESH_ACT = 0x24;
inline constexpr uint8_t REG_THRESH_INACT = 0x25;
inline constexpr uint8_t REG_TIME_INACT = 0x26;
inline constexpr uint8_t REG_ACT_INACT_CTL = 0x27;
inline constexpr uint8_t REG_THRESH_FF = 0x28;
inline constexpr uint8_t REG_TIME_FF = 0x29;
inline constexpr uint8_t REG_TAP_AXES = 0x2A;
inline constexpr uint8_t REG_ACT_TAP_STATUS = 0x2B;
inline constexpr uint8_t REG_BW_RATE = 0x2C;
inline constexpr uint8_t REG_POWER_CTL = 0x2D;
inline constexpr uint8_t REG_INT_ENABLE = 0x2E;
inline constexpr uint8_t REG_INT_MAP = 0x2F;
inline constexpr uint8_t REG_INT_SOURCE = 0x30;
inline constexpr uint8_t REG_DATA_FORMAT = 0x31;
// Two registers for each axis, low byte first, without a gap: the simulator takes (number -
// REG_DATAX0) / 2 as the axis and an odd distance as the high byte, so 0x35 is 3 away and holds
// Y's high byte.
inline constexpr uint8_t REG_DATAX0 = 0x32;
inline constexpr uint8_t REG_DATAX1 = 0x33;
inline constexpr uint8_t REG_DATAY0 = 0x34;
inline constexpr uint8_t REG_DATAY1 = 0x35;
inline constexpr uint8_t REG_DATAZ0 = 0x36;
inline constexpr uint8_t REG_DATAZ1 = 0x37;
inline constexpr uint8_t REG_FIFO_CTL = 0x38;
inline constexpr uint8_t REG_FIFO_STATUS = 0x39;

// Samples the FIFO holds; FIFO_STATUS's fifo_entries field counts them.
inline constexpr int32_t FIFO_DEPTH = 32;

namespace register_table_detail {
// Short names for the rows below, held in a namespace so that including this header puts no global
// R or RW into a program.
constexpr RegisterAccess R = RegisterAccess::ReadOnly;
constexpr RegisterAccess RW = RegisterAccess::ReadWrite;
} // namespace register_table_detail

// A lambda called on the spot, so the two using-declarations stay inside it. An index is not a
// register number: from row 2 on, register n sits at n - 27, so BW_RATE, 44, is row 17.
inline constexpr std::array<RegisterEntry, 31> REGISTER_TABLE = [] {
    using register_table_detail::R;
    using register_table_detail::RW;
    // The size is fixed at 31: a further row does not compile, but a missing one leaves a
    // value-initialised entry at the end, with number 0, an empty name and ReadOnly.
    return std::array<RegisterEntry, 31>{{
        {REG_DEVID, "DEVID", "", R, "Device ID"},
        {FIRST_RESERVED_REGISTER, "Reserved", "", RegisterAccess::Reserved, "Reserved; do not access"},
        {REG_THRESH_TAP, "THRESH_TAP", "", RW, "Tap threshold"},
        {REG_OFSX, "OFSX", "", RW, "X-axis offset"},
        {REG_OFSY, "OFSY", "", RW, "Y-axis offset"},
        {REG_OFSZ, "OFSZ", "", RW, "Z-axis offset"},
        {REG_DUR, "DUR", "", RW, "Tap duration"},
        {REG_LATENT, "Latent", "", RW, "Tap latency"},
        {REG_WINDOW, "Window", "", RW, "Tap window"},
        {REG_THRESH_ACT, "THRESH_ACT", "", RW, "Activity threshold"},
        {REG_THRESH_INACT, "THRESH_INACT", "", RW, "Inactivity threshold"},
        {REG_TIME_INACT, "TIME_INACT", "", RW, "Inactivity time"},
        {REG_ACT_INACT_CTL, "ACT_INACT_CTL", "", RW, "Axis enable control for activity and inactivity detection"},
        {REG_THRESH_FF, "THRESH_FF", "", RW, "Free-fall threshold"},
        {REG_TIME_FF, "TIME_FF", "", RW, "Free-fall time"},
        {REG_TAP_AXES, "TAP_AXES", "", RW, "Axis control for single tap/double tap"},
        {REG_ACT_TAP_STATUS, "ACT_TAP_STATUS", "", R, "Source of single tap/double tap"},
        {REG_BW_RATE, "BW_RATE", "", RW, "Data rate and power mode control"},
        {REG_POWER_CTL, "POWER_CTL", "", RW, "Power-saving features control"},
        {REG_INT_ENABLE, "INT_ENABLE", "", RW, "Interrupt enable control"},
        {REG_INT_MAP, "INT_MAP", "", RW, "Interrupt mapping control"},
        {REG_INT_SOURCE, "INT_SOURCE", "", R, "Source of interrupts"},
        {REG_DATA_FORMAT, "DATA_FORMAT", "", RW, "Data format control"},
        {REG_DATAX0, "DATAX0", "DATA_X0", R, "X-Axis Data 0"},
        {REG_DATAX1, "DATAX1", "DATA_X1", R, "X-Axis Data 1"},
        {REG_DATAY0, "DATAY0", "DATA_Y0", R, "Y-Axis Data 0"},
        {REG_DATAY1, "DATAY1", "DATA_Y1", R, "Y-Axis Data 1"},
        {REG_DATAZ0, "DATAZ0", "DATA_Z0", R, "Z-Axis Data 0"},
        {REG_DATAZ1, "DATAZ1", "DATA_Z1", R, "Z-Axis Data 1"},
        {REG_FIFO_CTL, "FIFO_CTL", "", RW, "FIFO control"},
        {REG_FIFO_STATUS, "FIFO_STATUS", "", R, "FIFO status"},
    }};
}();

// "R", "R/W", or empty for the reserved row.
constexpr std::string_view AccessText(RegisterAccess access)
{
    // No default, so a compiler can warn when an enumerator is added without a text here.
    switch (access) {
    case RegisterAccess::ReadOnly:
        return "R";
    case RegisterAccess::ReadWrite:
        return "R/W";
    case RegisterAccess::Reserved:
        break;
    }
    return "";
}
