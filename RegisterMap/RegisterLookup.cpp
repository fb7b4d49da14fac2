#include "RegisterLookup.h"

#include "RegisterChoice.h"
#include "RegisterMapTables.h"

#include <cctype>

namespace {

constexpr std::string_view LABEL_SEPARATOR = " : ";

// Combo index 0 is map row 0; every later index sits one row above its map row,
// which has the reserved row in between.
int MapRowOfChoice(int index)
{
    return index == 0 ? MAP_ROW_DEVID : index + 1;
}

std::vector<RegisterInfo> BuildRegisters()
{
    std::vector<RegisterInfo> registers;
    for (int index = 0; index < REGISTER_CHOICE_COUNT; ++index) {
        const int row = MapRowOfChoice(index);
        const std::string_view label = RegisterChoiceLabels[index];
        registers.push_back({RegisterFromComboIndex(index), RegName[row],
                             label.substr(label.find(LABEL_SEPARATOR) + LABEL_SEPARATOR.size()), RegType[row],
                             RegDesc[row]});
    }
    return registers;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

const std::vector<RegisterInfo>& MappedRegisters()
{
    static const std::vector<RegisterInfo> registers = BuildRegisters();
    return registers;
}

std::optional<RegisterInfo> FindRegister(uint8_t number)
{
    for (const RegisterInfo& info : MappedRegisters()) {
        if (info.number == number)
            return info;
    }
    return std::nullopt;
}

std::optional<RegisterInfo> FindRegisterByName(std::string_view name)
{
    for (const RegisterInfo& info : MappedRegisters()) {
        if (SameNameIgnoringCase(name, info.name) || SameNameIgnoringCase(name, info.panelName))
            return info;
    }
    return std::nullopt;
}

bool IsReservedRegister(unsigned number)
{
    return number >= FIRST_RESERVED_REGISTER && number <= LAST_RESERVED_REGISTER;
}
