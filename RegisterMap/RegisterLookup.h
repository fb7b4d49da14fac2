// The register map seen one register at a time, for programs that take a register
// by number or by name. Built over the map's tables and the register panel's labels,
// so every name and description is written once.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct RegisterInfo
{
    uint8_t number;
    std::string_view name;      // as the register map writes it ("DATAX0")
    std::string_view panelName; // as the register panel's label writes it ("DATA_X0")
    std::string_view type;      // "R" or "R/W"
    std::string_view description;

    bool Writable() const { return type == "R/W"; }
};

inline constexpr uint8_t FIRST_RESERVED_REGISTER = 1;
inline constexpr uint8_t LAST_RESERVED_REGISTER = 28;
inline constexpr uint8_t LAST_MAPPED_REGISTER = 57;

// Registers 0 and 29 to 57, in register order.
const std::vector<RegisterInfo>& MappedRegisters();

std::optional<RegisterInfo> FindRegister(uint8_t number);

// Either spelling of the name, in any case.
std::optional<RegisterInfo> FindRegisterByName(std::string_view name);

bool IsReservedRegister(unsigned number);
