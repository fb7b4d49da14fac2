// FIELD arguments: names of the field table, checked before any bus traffic.
#pragma once

#include "RegisterFields.h"

#include <string>
#include <string_view>
#include <vector>

// The field of that name, in any case; throws UsageError naming the text otherwise.
const FieldInfo& ParseFieldName(std::string_view name);

// Every field name, comma-separated, for help texts and messages.
std::string FieldNameList();
