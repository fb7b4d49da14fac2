// The register panel's choices: combo box labels and the register each index stands for.
#pragma once

#include <cstdint>

inline constexpr int REGISTER_CHOICE_COUNT = 30;

// Register number in two decimal digits, " : ", the register's name; index order.
extern const char* const RegisterChoiceLabels[REGISTER_CHOICE_COUNT];

// 0 for index 0, otherwise index + 28 in 8-bit arithmetic. Applied to whatever the combo box
// reports, so CB_ERR (-1, no selection) gives register 27.
uint8_t RegisterFromComboIndex(int index);
