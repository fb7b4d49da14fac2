#include "RegisterKeeper.h"

#include "Halvik_Gsensor.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

uint8_t* Find(std::vector<std::pair<uint8_t, uint8_t>>& values, uint8_t reg)
{
    const auto found =
        std::find_if(values.begin(), values.end(), [reg](const auto& entry) { return entry.first == reg; });
    return found == values.end() ? nullptr : &found->second;
}

} // namespace

bool BusStep::Failed() const
{
    return result != GS_OK;
}

std::vector<FieldAssignment> SettingsToAssignments(const std::vector<FieldSetting>& settings)
{
    std::vector<FieldAssignment> assignments;
    for (const FieldSetting& setting : settings) {
        const FieldInfo* field = FindField(setting.field);
        const FieldParse parsed = field != nullptr ? ParseFieldValue(*field, setting.value) : FieldParse{};
        if (!parsed.code)
            throw std::logic_error("no setting " + std::string(setting.field) + "=" + std::string(setting.value));
        assignments.push_back({field, *parsed.code});
    }
    return assignments;
}

RegisterKeeper::~RegisterKeeper()
{
    if (!restored_)
        (void)Restore(); // nowhere left to report to
}

BusStep RegisterKeeper::Remember(const std::vector<FieldSetting>& settings)
{
    for (const FieldAssignment& assignment : SettingsToAssignments(settings)) {
        const uint8_t reg = assignment.field->reg;
        if (Find(found_, reg) != nullptr)
            continue;
        uint8_t value = 0;
        const int32_t result = bus_.Read(reg, value);
        if (result != GS_OK)
            return {result, reg};
        found_.emplace_back(reg, value);
        current_.emplace_back(reg, value);
        restored_ = false;
    }
    return {GS_OK};
}

BusStep RegisterKeeper::Apply(const std::vector<FieldSetting>& settings)
{
    std::vector<std::pair<uint8_t, uint8_t>> changed;
    for (const FieldAssignment& assignment : SettingsToAssignments(settings)) {
        const uint8_t reg = assignment.field->reg;
        uint8_t* value = Find(changed, reg);
        if (value == nullptr) {
            const uint8_t* current = Find(current_, reg);
            if (current == nullptr)
                throw std::logic_error("register " + std::to_string(reg) + " changed without being remembered");
            changed.emplace_back(reg, *current);
            value = &changed.back().second;
        }
        *value = EncodeField(*assignment.field, *value, assignment.code);
    }
    for (const auto& [reg, value] : changed) {
        const int32_t result = bus_.Write(reg, value);
        if (result != GS_OK)
            return {result, reg};
        *Find(current_, reg) = value;
        if (std::find(written_.begin(), written_.end(), reg) == written_.end())
            written_.push_back(reg);
    }
    return {GS_OK};
}

BusStep RegisterKeeper::Restore()
{
    restored_ = true;
    BusStep first{GS_OK};
    for (const auto& [reg, value] : found_) {
        if (std::find(written_.begin(), written_.end(), reg) == written_.end())
            continue;
        const int32_t result = bus_.Write(reg, value);
        if (result != GS_OK && !first.Failed())
            first = {result, reg};
    }
    return first;
}
