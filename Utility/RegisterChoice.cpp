#include "RegisterChoice.h"

#include "RegisterTable.h"

#include <cstdio>

namespace {

// Index 1 is the first register after the reserved ones. The rule is the dialog's own
// arithmetic, not a table look-up: it is what gives an index past the list its register.
constexpr int INDEX_TO_REGISTER_OFFSET = LAST_RESERVED_REGISTER;

constexpr uint8_t RegisterOfIndex(int index)
{
    if (index == 0)
        return REG_DEVID;
    return static_cast<uint8_t>(static_cast<unsigned>(index) + INDEX_TO_REGISTER_OFFSET);
}

// The rule names every register of the table in table order, and nothing else in range.
constexpr bool RuleFollowsTheTable()
{
    int index = 0;
    for (const RegisterEntry& entry : REGISTER_TABLE) {
        if (entry.Reserved())
            continue;
        if (RegisterOfIndex(index) != entry.number)
            return false;
        ++index;
    }
    return true;
}
static_assert(RuleFollowsTheTable(), "the register panel's index rule no longer matches the register table");

std::vector<std::string> BuildLabels()
{
    std::vector<std::string> labels;
    for (const RegisterEntry& entry : REGISTER_TABLE) {
        if (entry.Reserved())
            continue;
        const std::string_view name = entry.altName.empty() ? entry.name : entry.altName;
        char number[8];
        (void)std::snprintf(number, sizeof number, "%02u", static_cast<unsigned>(entry.number));
        labels.push_back(number + std::string(" : ") + std::string(name));
    }
    return labels;
}

} // namespace

const std::vector<std::string>& RegisterChoiceLabels()
{
    static const std::vector<std::string> labels = BuildLabels();
    return labels;
}

uint8_t RegisterFromComboIndex(int index)
{
    return RegisterOfIndex(index);
}
