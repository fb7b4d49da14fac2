#include "FieldOutput.h"

#include "Console.h"
#include "Labels.h"

#include <cstdlib>

namespace {

nlohmann::ordered_json ValueJson(const FieldReading& reading)
{
    if (!reading.isNumber)
        return reading.value;
    // The text is exact; an integer stays one ("value": 100).
    if (reading.value.find('.') == std::string::npos)
        return std::strtoll(reading.value.c_str(), nullptr, 10);
    return std::strtod(reading.value.c_str(), nullptr);
}

} // namespace

FieldRow ReadFieldRow(const FieldInfo& field, uint8_t registerValue)
{
    return {field.reg, &field, DecodeField(field, registerValue)};
}

std::string FieldTextLine(const FieldRow& row)
{
    std::string line = std::string(row.field->name) + " = " + row.reading.value;
    if (!row.reading.unit.empty())
        line += " " + std::string(row.reading.unit);
    return line;
}

std::string FieldCsvLine(const FieldRow& row)
{
    return std::to_string(row.reg) + "," + std::string(row.field->name) + "," + CsvField(row.reading.value) + "," +
           std::string(row.reading.unit) + "," + HexByte(row.reading.raw);
}

nlohmann::ordered_json FieldJson(const FieldRow& row, bool withRegister)
{
    nlohmann::ordered_json entry;
    if (withRegister)
        entry["register"] = row.reg;
    entry["name"] = row.field->name;
    entry["value"] = ValueJson(row.reading);
    entry["unit"] = row.reading.unit;
    entry["raw"] = HexByte(row.reading.raw);
    return entry;
}
