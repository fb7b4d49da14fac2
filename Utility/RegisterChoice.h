// The register panel's choices: the combo box's labels and the register each index stands for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One per register of the table, the reserved ones left out, in register order: the number
// in two decimal digits, " : ", the panel's spelling of the name ("50 : DATA_X0").
const std::vector<std::string>& RegisterChoiceLabels();

// 0 for index 0, otherwise index + 28 in 8-bit arithmetic. Applied to whatever the combo box
// reports, so CB_ERR (-1, no selection) gives register 27.
uint8_t RegisterFromComboIndex(int index);
