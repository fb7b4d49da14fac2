// The register panel's index rule and labels, the register table, and the per-register
// lookup over it, each compared with literal rows.
#include "RegisterChoice.h"
#include "RegisterLookup.h"
#include "RegisterTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// One input of RegisterFromComboIndex and the register it must give. The index may lie outside the
// panel's 0 to 29, which is how the 8-bit wrap gets tested.
struct IndexCase
{
    int index;
    int reg;
};

class IndexToRegister : public testing::TestWithParam<IndexCase>
{
};

TEST_P(IndexToRegister, FollowsTheRule)
{
    EXPECT_EQ(RegisterFromComboIndex(GetParam().index), GetParam().reg) << "index " << GetParam().index;
}

// Index 0 maps to register 0, and other indexes add 28 and keep the low 8 bits: 17 gives 45. 227
// is the largest index that fits (227 + 28 = 255); 228 makes 256, which wraps to 0.
INSTANTIATE_TEST_SUITE_P(Indexes, IndexToRegister,
                         testing::Values(IndexCase{0, 0}, IndexCase{1, 29}, IndexCase{17, 45}, IndexCase{28, 56},
                                         IndexCase{29, 57},
                                         IndexCase{-1, 27}, // no selection: 0xFF + 28 in 8 bits
                                         IndexCase{227, 255}, IndexCase{228, 0}));

// Register 0 plus registers 29 to 57: 1 + 29 = 30 choices.
constexpr size_t CHOICE_COUNT = 30;
// One more than the choices, because a single row stands for the whole reserved range.
constexpr size_t TABLE_ROWS = 31;

// Two digits and " : " make a fixed prefix of five characters, which the lookup test below cuts
// off to compare the bare name. Keep the number two digits wide, as in "00". The array must stay
// full, since a missing label would leave a null pointer at the end.
const char* const EXPECTED_LABELS[CHOICE_COUNT] = {
    "00 : DEVID",        "29 : THRESH_TAP",    "30 : OFSX",          "31 : OFSY",          "32 : OFSZ",
    "33 : DUR",          "34 : Latent",        "35 : Window",        "36 : THRESH_ACT",    "37 : THRESH_INACT",
    "38 : TIME_INACT",   "39 : ACT_INACT_CTL", "40 : THRESH_FF",     "41 : TIME_FF",       "42 : TAP_AXES",
    "43 : ACT_TAP_STATUS", "44 : BW_RATE",     "45 : POWER_CTL",     "46 : INT_ENABLE",    "47 : INT_MAP",
    "48 : INT_SOURCE",   "49 : DATA_FORMAT",   "50 : DATA_X0",       "51 : DATA_X1",       "52 : DATA_Y0",
    "53 : DATA_Y1",      "54 : DATA_Z0",       "55 : DATA_Z1",       "56 : FIFO_CTL",      "57 : FIFO_STATUS",
};

TEST(RegisterChoiceLabels, AreTheLabelsInIndexOrder)
{
    const std::vector<std::string>& labels = RegisterChoiceLabels();
    // Must be fatal: the loop indexes labels up to CHOICE_COUNT - 1 and would run past a shorter
    // list.
    ASSERT_EQ(labels.size(), CHOICE_COUNT);
    for (size_t index = 0; index < CHOICE_COUNT; ++index)
        EXPECT_EQ(labels[index], EXPECTED_LABELS[index]) << "index " << index;
}

// The expected text of one table row. The type is what AccessText returns: "R", "R/W", or empty
// for the reserved row.
struct MapRow
{
    const char* name;
    const char* type;
    const char* description;
};

// Row 0 is register 0, row 1 the reserved range, and a row from 2 on is register row + 27, so row
// 23 (DATAX0) is register 50. Two tests index this array by position, so a row that is moved or
// inserted shifts the register it is checked against. The data registers are spelled DATAX0 here
// but DATA_X0 in the panel labels.
const MapRow EXPECTED_ROWS[TABLE_ROWS] = {
    {"DEVID", "R", "Device ID"},
    {"Reserved", "", "Reserved; do not access"},
    {"THRESH_TAP", "R/W", "Tap threshold"},
    {"OFSX", "R/W", "X-axis offset"},
    {"OFSY", "R/W", "Y-axis offset"},
    {"OFSZ", "R/W", "Z-axis offset"},
    {"DUR", "R/W", "Tap duration"},
    {"Latent", "R/W", "Tap latency"},
    {"Window", "R/W", "Tap window"},
    {"THRESH_ACT", "R/W", "Activity threshold"},
    {"THRESH_INACT", "R/W", "Inactivity threshold"},
    {"TIME_INACT", "R/W", "Inactivity time"},
    {"ACT_INACT_CTL", "R/W", "Axis enable control for activity and inactivity detection"},
    {"THRESH_FF", "R/W", "Free-fall threshold"},
    {"TIME_FF", "R/W", "Free-fall time"},
    {"TAP_AXES", "R/W", "Axis control for single tap/double tap"},
    {"ACT_TAP_STATUS", "R", "Source of single tap/double tap"},
    {"BW_RATE", "R/W", "Data rate and power mode control"},
    {"POWER_CTL", "R/W", "Power-saving features control"},
    {"INT_ENABLE", "R/W", "Interrupt enable control"},
    {"INT_MAP", "R/W", "Interrupt mapping control"},
    {"INT_SOURCE", "R", "Source of interrupts"},
    {"DATA_FORMAT", "R/W", "Data format control"},
    {"DATAX0", "R", "X-Axis Data 0"},
    {"DATAX1", "R", "X-Axis Data 1"},
    {"DATAY0", "R", "Y-Axis Data 0"},
    {"DATAY1", "R", "Y-Axis Data 1"},
    {"DATAZ0", "R", "Z-Axis Data 0"},
    {"DATAZ1", "R", "Z-Axis Data 1"},
    {"FIFO_CTL", "R/W", "FIFO control"},
    {"FIFO_STATUS", "R", "FIFO status"},
};

TEST(RegisterTable, HoldsTheRowsInRowOrder)
{
    ASSERT_EQ(REGISTER_TABLE.size(), TABLE_ROWS);
    for (size_t row = 0; row < TABLE_ROWS; ++row) {
        EXPECT_EQ(REGISTER_TABLE[row].name, EXPECTED_ROWS[row].name) << "row " << row;
        EXPECT_EQ(AccessText(REGISTER_TABLE[row].access), EXPECTED_ROWS[row].type) << "row " << row;
        EXPECT_EQ(REGISTER_TABLE[row].description, EXPECTED_ROWS[row].description) << "row " << row;
    }
}

TEST(RegisterTable, RowsStandForRegister0TheReservedOnesAnd29To57)
{
    EXPECT_EQ(NumberText(REGISTER_TABLE[0]), "0");
    // This row covers 28 registers, so its number text is a range and not a single value.
    EXPECT_EQ(NumberText(REGISTER_TABLE[1]), "1~28");
    EXPECT_TRUE(REGISTER_TABLE[1].Reserved());
    // Starts at 2 because the first two rows don't follow the formula. The ends are 2 + 27 = 29
    // and 30 + 27 = 57.
    for (size_t row = 2; row < TABLE_ROWS; ++row) {
        EXPECT_EQ(REGISTER_TABLE[row].number, row + 27) << "row " << row;
        EXPECT_EQ(NumberText(REGISTER_TABLE[row]), std::to_string(row + 27)) << "row " << row;
        EXPECT_FALSE(REGISTER_TABLE[row].Reserved()) << "row " << row;
    }
}

TEST(RegisterLookup, FindsRegister0And29To57WithTheirRows)
{
    for (size_t i = 0; i < CHOICE_COUNT; ++i) {
        // The panel rule worked out separately, without calling RegisterFromComboIndex: i = 1
        // gives 29 and i = 29 gives 57.
        const int expectedNumber = i == 0 ? 0 : static_cast<int>(i) + 28;
        // Choices have no reserved entry, so from 1 on the matching table row is one further down:
        // choice 22 (register 50) uses row 23.
        const MapRow& row = EXPECTED_ROWS[i == 0 ? 0 : i + 1];
        const RegisterEntry* entry = FindRegister(static_cast<uint8_t>(expectedNumber));
        // Stops the test before the null entry would be dereferenced below.
        ASSERT_NE(entry, nullptr) << "register " << expectedNumber;
        EXPECT_EQ(entry->number, expectedNumber);
        EXPECT_EQ(entry->name, row.name) << "register " << expectedNumber;
        EXPECT_EQ(AccessText(entry->access), row.type) << "register " << expectedNumber;
        EXPECT_EQ(entry->description, row.description) << "register " << expectedNumber;
        // altName holds the panel's spelling where it differs from the table's, and is empty where
        // both agree.
        const std::string_view panelName = entry->altName.empty() ? entry->name : entry->altName;
        // Ties the labels to the table: "50 : DATA_X0" without its first five characters is
        // "DATA_X0", which must be the panel name of register 50.
        EXPECT_EQ(std::string(EXPECTED_LABELS[i]).substr(5), panelName) << "register " << expectedNumber;
    }
}

TEST(RegisterLookup, WritableExactlyWhereTheLibraryAcceptsAWrite)
{
    // The same ten registers that have type "R" in EXPECTED_ROWS. A change of access has to be
    // made in both places.
    const std::set<int> readOnly = {0, 43, 48, 50, 51, 52, 53, 54, 55, 57};
    for (const RegisterEntry& entry : REGISTER_TABLE) {
        // The reserved row stands for a range, so it has no single number to look up in the set.
        if (entry.Reserved())
            continue;
        // The cast makes the message show digits even if number has a character-sized type.
        EXPECT_EQ(entry.Writable(), readOnly.count(entry.number) == 0) << "register " << int(entry.number);
    }
}

struct NameCase
{
    const char* name;
    int number; // -1: no such register
};

class RegisterByName : public testing::TestWithParam<NameCase>
{
};

TEST_P(RegisterByName, FindsEitherSpellingInAnyCase)
{
    const RegisterEntry* found = FindRegisterByName(GetParam().name);
    if (GetParam().number < 0) {
        EXPECT_EQ(found, nullptr) << GetParam().name;
    } else {
        ASSERT_NE(found, nullptr) << GetParam().name;
        EXPECT_EQ(found->number, GetParam().number) << GetParam().name;
    }
}

// DATAX0 and DATA_X0 must both find register 50, and case is ignored. The failing names pin the
// limits: "Reserved" is a row's name but not a register, "POWER" is only a prefix, a trailing
// space is not trimmed, and an empty name must not match an entry whose altName is empty.
INSTANTIATE_TEST_SUITE_P(Names, RegisterByName,
                         testing::Values(NameCase{"POWER_CTL", 45}, NameCase{"power_ctl", 45}, NameCase{"DATAX0", 50},
                                         NameCase{"DATA_X0", 50}, NameCase{"data_z1", 55}, NameCase{"latent", 34},
                                         NameCase{"DEVID", 0}, NameCase{"FIFO_STATUS", 57},
                                         NameCase{"Reserved", -1}, NameCase{"POWER", -1}, NameCase{"", -1},
                                         NameCase{"POWER_CTL ", -1}));

// Checks both sides of the two borders, 0/1 and 28/29. Reserved registers have a table row, yet
// FindRegister must return null for them, just as it does for 58, the first number past the table.
TEST(RegisterLookup, ReservedAreExactly1To28)
{
    EXPECT_FALSE(IsReservedRegister(0));
    EXPECT_TRUE(IsReservedRegister(1));
    EXPECT_TRUE(IsReservedRegister(28));
    EXPECT_FALSE(IsReservedRegister(29));
    EXPECT_EQ(FindRegister(1), nullptr);
    EXPECT_EQ(FindRegister(28), nullptr);
    EXPECT_EQ(FindRegister(58), nullptr);
    EXPECT_EQ(FindRegister(49)->name, "DATA_FORMAT");
}

} // namespace
