// A register set in the shape that 'dump --format json' writes, checked in full:
// {"registers": [{"number": 45, "name": "POWER_CTL", "value": "0x08", ...}, ...]}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RegisterSetting
{
    uint8_t reg;
    uint8_t value;
};

// The settings to write: R/W entries with a value, in register order. Read-only entries
// and null values are skipped. Throws UsageError naming the first bad entry: a file that
// is no such document, an unknown or reserved register, a name that does not agree with
// the number, a register given twice, or a value that breaks the write-text rule.
std::vector<RegisterSetting> CheckRegisterSet(const std::string& fileText, const std::string& fileName);
