// The register table seen one register at a time, for programs that take a register by
// number or by name.
#pragma once

#include "RegisterTable.h"

#include <cstdint>
#include <string>
#include <string_view>

// Register 0 or 29 to 57; nothing for the reserved registers and numbers past the map.
const RegisterEntry* FindRegister(uint8_t number);

// Either spelling of the name, in any case; the reserved row is no register.
const RegisterEntry* FindRegisterByName(std::string_view name);

bool IsReservedRegister(unsigned number);

// The number as the register map shows it: "45", or "1~28" for the reserved row.
std::string NumberText(const RegisterEntry& entry);
