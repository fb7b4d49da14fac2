#include "RegisterSetFile.h"

#include "HexText.h"
#include "Labels.h"
#include "RegisterLookup.h"
#include "UsageError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace {

using nlohmann::json;

std::string EntryLabel(size_t index)
{
    return "entry " + std::to_string(index + 1);
}

const RegisterEntry& CheckedRegister(const json& entry, const std::string& where)
{
    const auto number = entry.find("number");
    if (number == entry.end() || !number->is_number_integer())
        throw UsageError(where + ": \"number\" must be a register number 0 or 29 to 57");
    const auto value = number->get<int64_t>();
    if (value >= 0 && value <= 255 && IsReservedRegister(static_cast<unsigned>(value)))
        throw UsageError(where + ": register " + std::to_string(value) + " is reserved (1 to 28 are never accessed)");
    const RegisterEntry* info = value >= 0 && value <= 255 ? FindRegister(static_cast<uint8_t>(value)) : nullptr;
    if (!info)
        throw UsageError(where + ": register " + std::to_string(value) +
                         " is not in the register map (0 and 29 to 57)");

    const auto name = entry.find("name");
    if (name == entry.end() || !name->is_string() || !FindRegisterByName(name->get<std::string>()) ||
        FindRegisterByName(name->get<std::string>())->number != info->number)
        throw UsageError(where + ": \"name\" must agree with register " + std::to_string(value) + ", which is " +
                         std::string(info->name));
    return *info;
}

} // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the text, then the name its messages give; one caller
std::vector<RegisterSetting> CheckRegisterSet(const std::string& fileText, const std::string& fileName)
{
    const json document = json::parse(fileText, nullptr, false);
    if (document.is_discarded())
        throw UsageError(fileName + " is not JSON: give a file that 'gsensor dump --format json' wrote");
    if (!document.is_object() || !document.contains("registers") || !document["registers"].is_array())
        throw UsageError(fileName + " has no \"registers\" list: give a file that 'gsensor dump --format json' wrote");

    std::vector<RegisterSetting> settings;
    std::set<int> seen;
    const json& entries = document["registers"];
    for (size_t index = 0; index < entries.size(); ++index) {
        const std::string where = fileName + ", " + EntryLabel(index);
        const json& entry = entries[index];
        if (!entry.is_object())
            throw UsageError(where + ": each entry must be an object with \"number\", \"name\" and \"value\"");
        const RegisterEntry& info = CheckedRegister(entry, where);
        if (!seen.insert(info.number).second)
            throw UsageError(where + ": register " + RegisterLabel(info.number) + " is given twice");

        const auto value = entry.find("value");
        if (value == entry.end())
            throw UsageError(where + ": \"value\" is missing: give a byte in hexadecimal such as \"0x08\", or null");
        if (value->is_null())
            continue;
        const auto byte = value->is_string() ? ParseWriteText(value->get<std::string>()) : std::nullopt;
        if (!byte)
            throw UsageError(where + ": \"value\" " + value->dump() +
                             " is not one byte in hexadecimal: give \"00\" to \"FF\", with or without 0x, or null");
        if (info.Writable())
            settings.push_back({info.number, *byte});
    }
    std::sort(settings.begin(), settings.end(),
              [](const RegisterSetting& a, const RegisterSetting& b) { return a.reg < b.reg; });
    return settings;
}
