/*
 * Looks FIELD arguments up in the field table, turning a miss into a UsageError, and joins the
 * table's names for help texts.
 */
#include "FieldNames.h"

#include "UsageError.h"

const FieldInfo& ParseFieldName(std::string_view name)
{
    const FieldInfo* field = FindField(name);
    if (field == nullptr)
        throw UsageError("FIELD '" + std::string(name) + "' is no field: 'gsensor get --help' lists them");
    return *field;
}

std::string FieldNameList()
{
    std::string list;
    for (const FieldInfo& field : AllFields())
        list += (list.empty() ? "" : ", ") + std::string(field.name);
    return list;
}
