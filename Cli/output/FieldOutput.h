// Fields as the commands print them: a text line, a CSV row, a JSON object.
#pragma once

#include "RegisterFields.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

struct FieldRow
{
    uint8_t reg;
    const FieldInfo* field;
    FieldReading reading;
};

FieldRow ReadFieldRow(const FieldInfo& field, uint8_t registerValue);

// "rate = 100 Hz", "range = 16g".
std::string FieldTextLine(const FieldRow& row);

inline constexpr char FIELD_CSV_HEADER[] = "register,field,value,unit,raw";
std::string FieldCsvLine(const FieldRow& row);

// {"name", "value", "unit", "raw"}, with "register" first when asked; numbers as JSON
// numbers, words as strings.
nlohmann::ordered_json FieldJson(const FieldRow& row, bool withRegister);
