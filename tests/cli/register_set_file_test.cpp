// The register-set file that 'load' takes, checked whole before any bus traffic:
// what an accepted file gives, and the message that names the first bad entry.
#include "RegisterSetFile.h"
#include "UsageError.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Settings = std::vector<std::pair<int, int>>;

Settings Checked(const std::string& text)
{
    Settings settings;
    for (const RegisterSetting& setting : CheckRegisterSet(text, "set.json"))
        settings.emplace_back(setting.reg, setting.value);
    return settings;
}

std::string Refusal(const std::string& text)
{
    try {
        CheckRegisterSet(text, "set.json");
    } catch (const UsageError& error) {
        return error.what();
    }
    return "(accepted)";
}

std::string Registers(const std::string& entries)
{
    return "{\"registers\": [" + entries + "]}";
}

struct AcceptedCase {
    const char* name;
    std::string entries;
    Settings expected;
};

class AcceptedFiles : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedFiles, GiveTheWritableValuesInRegisterOrder)
{
    EXPECT_EQ(Checked(Registers(GetParam().entries)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    RegisterSetFile, AcceptedFiles,
    ::testing::Values(
        AcceptedCase{"DumpShapeOutOfOrder",
                     R"({"number": 49, "name": "DATA_FORMAT", "type": "R/W", "value": "0x0B", "description": "x"},
                        {"number": 0, "name": "DEVID", "type": "R", "value": "0xE5"},
                        {"number": 44, "name": "BW_RATE", "value": "0A"},
                        {"number": 45, "name": "power_ctl", "value": " 8 "})",
                     {{44, 0x0A}, {45, 0x08}, {49, 0x0B}}},
        AcceptedCase{"NullValuesAndReadOnlyEntriesAreSkipped",
                     R"({"number": 44, "name": "BW_RATE", "value": null},
                        {"number": 50, "name": "DATA_X0", "value": "0x12"},
                        {"number": 56, "name": "FIFO_CTL", "value": "10"})",
                     {{56, 0x10}}},
        AcceptedCase{"NoEntries", "", {}}),
    [](const ::testing::TestParamInfo<AcceptedCase>& info) { return info.param.name; });

struct RefusedCase {
    const char* name;
    std::string text;
    const char* message;
};

class RefusedRegisterSets : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedRegisterSets, NameTheFirstBadEntry)
{
    EXPECT_EQ(Refusal(GetParam().text), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    RegisterSetFile, RefusedRegisterSets,
    ::testing::Values(
        RefusedCase{"GivenTwiceFirstValueNull",
                    Registers(R"({"number": 45, "name": "POWER_CTL", "value": null},
                                 {"number": 45, "name": "POWER_CTL", "value": "0x08"})"),
                    "set.json, entry 2: register 45 (POWER_CTL) is given twice"},
        RefusedCase{"GivenTwiceSecondValueNull",
                    Registers(R"({"number": 45, "name": "POWER_CTL", "value": "0x08"},
                                 {"number": 45, "name": "POWER_CTL", "value": null})"),
                    "set.json, entry 2: register 45 (POWER_CTL) is given twice"},
        RefusedCase{"GivenTwiceBothNull",
                    Registers(R"({"number": 44, "name": "BW_RATE", "value": null},
                                 {"number": 44, "name": "BW_RATE", "value": null})"),
                    "set.json, entry 2: register 44 (BW_RATE) is given twice"},
        RefusedCase{"ReservedRegister", Registers(R"({"number": 5, "name": "DEVID", "value": "0"})"),
                    "set.json, entry 1: register 5 is reserved (1 to 28 are never accessed)"},
        RefusedCase{"PastTheMap", Registers(R"({"number": 58, "name": "DEVID", "value": "0"})"),
                    "set.json, entry 1: register 58 is not in the register map (0 and 29 to 57)"},
        RefusedCase{"NumberAsText", Registers(R"({"number": "45", "name": "POWER_CTL", "value": "0"})"),
                    "set.json, entry 1: \"number\" must be a register number 0 or 29 to 57"},
        RefusedCase{"NameDisagrees", Registers(R"({"number": 45, "name": "BW_RATE", "value": "0"})"),
                    "set.json, entry 1: \"name\" must agree with register 45, which is POWER_CTL"},
        RefusedCase{"ValueMissing", Registers(R"({"number": 45, "name": "POWER_CTL"})"),
                    "set.json, entry 1: \"value\" is missing: give a byte in hexadecimal such as \"0x08\", or null"},
        RefusedCase{"ValuePastAByte", Registers(R"({"number": 45, "name": "POWER_CTL", "value": "0x100"})"),
                    "set.json, entry 1: \"value\" \"0x100\" is not one byte in hexadecimal: give \"00\" to \"FF\", "
                    "with or without 0x, or null"},
        RefusedCase{"ValueAsNumber", Registers(R"({"number": 45, "name": "POWER_CTL", "value": 8})"),
                    "set.json, entry 1: \"value\" 8 is not one byte in hexadecimal: give \"00\" to \"FF\", "
                    "with or without 0x, or null"},
        RefusedCase{"EntryNotAnObject", Registers("45"),
                    "set.json, entry 1: each entry must be an object with \"number\", \"name\" and \"value\""},
        RefusedCase{"BadEntryAfterGoodOnes",
                    Registers(R"({"number": 44, "name": "BW_RATE", "value": "0A"},
                                 {"number": 45, "name": "POWER_CTL", "value": "zz"})"),
                    "set.json, entry 2: \"value\" \"zz\" is not one byte in hexadecimal: give \"00\" to \"FF\", "
                    "with or without 0x, or null"},
        RefusedCase{"NotJson", "{\"registers\": [", "set.json is not JSON: give a file that 'gsensor dump --format json' wrote"},
        RefusedCase{"NoRegistersList", "{\"register\": []}",
                    "set.json has no \"registers\" list: give a file that 'gsensor dump --format json' wrote"},
        RefusedCase{"TopLevelArray", "[]",
                    "set.json has no \"registers\" list: give a file that 'gsensor dump --format json' wrote"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
