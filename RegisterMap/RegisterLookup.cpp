/*
 * Searches REGISTER_TABLE row by row, by number or by name, and returns a pointer into that static
 * table, which callers must not free, or nullptr when nothing matches.
 */
#include "RegisterLookup.h"

#include "PlainText.h"

const RegisterEntry* FindRegister(uint8_t number)
{
    for (const RegisterEntry& entry : REGISTER_TABLE) {
        // Without the Reserved() test, number 1 would match the reserved row, which stores the
        // first of its range.
        if (!entry.Reserved() && entry.number == number)
            return &entry;
    }
    return nullptr;
}

const RegisterEntry* FindRegisterByName(std::string_view name)
{
    for (const RegisterEntry& entry : REGISTER_TABLE) {
        if (entry.Reserved())
            continue;
        // An empty alternative never matches: an empty name is no register.
        if (SameIgnoringCase(name, entry.name) ||
            (!entry.altName.empty() && SameIgnoringCase(name, entry.altName)))
            return &entry;
    }
    return nullptr;
}

bool IsReservedRegister(unsigned number)
{
    return number >= FIRST_RESERVED_REGISTER && number <= LAST_RESERVED_REGISTER;
}

std::string NumberText(const RegisterEntry& entry)
{
    if (entry.Reserved())
        return std::to_string(FIRST_RESERVED_REGISTER) + "~" + std::to_string(LAST_RESERVED_REGISTER);
    return std::to_string(entry.number);
}
