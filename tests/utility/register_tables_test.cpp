// The register panel's index rule and labels, and the register map's tables.
#include "RegisterChoice.h"
#include "RegisterMapTables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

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

INSTANTIATE_TEST_SUITE_P(Indexes, IndexToRegister,
                         testing::Values(IndexCase{0, 0}, IndexCase{1, 29}, IndexCase{17, 45}, IndexCase{28, 56},
                                         IndexCase{29, 57},
                                         IndexCase{-1, 27}, // no selection: 0xFF + 28 in 8 bits
                                         IndexCase{227, 255}, IndexCase{228, 0}));

std::string LabelName(const char* label)
{
    const std::string text(label);
    return text.substr(text.find(" : ") + 3);
}

// The map writes the data registers without the underscore of the labels.
std::string MapNameForLabelName(std::string name)
{
    if (name.rfind("DATA_", 0) == 0 && name.size() == 7)
        name.erase(4, 1);
    return name;
}

TEST(RegisterChoiceLabels, StartWithTheRegisterTheirIndexStandsFor)
{
    for (int index = 0; index < REGISTER_CHOICE_COUNT; ++index) {
        char number[8];
        std::snprintf(number, sizeof number, "%02d : ", RegisterFromComboIndex(index));
        EXPECT_EQ(std::string(RegisterChoiceLabels[index]).substr(0, 5), number) << "index " << index;
    }
}

TEST(RegisterChoiceLabels, NameTheSameRegistersAsTheMapRows)
{
    EXPECT_EQ(LabelName(RegisterChoiceLabels[0]), RegName[MAP_ROW_DEVID]);
    for (int index = 1; index < REGISTER_CHOICE_COUNT; ++index) {
        const int row = RegisterFromComboIndex(index) - MAP_ROW_TO_REGISTER_OFFSET;
        EXPECT_EQ(MapNameForLabelName(LabelName(RegisterChoiceLabels[index])), RegName[row]) << "index " << index;
    }
    EXPECT_STREQ(RegisterChoiceLabels[22], "50 : DATA_X0");
    EXPECT_STREQ(RegName[23], "DATAX0");
}

TEST(RegisterMapTables, ReadOnlyRowsAreExactlyTheRegistersTheLibraryRefusesToWrite)
{
    const std::set<int> refusedWrites = {0, 43, 48, 50, 51, 52, 53, 54, 55, 57};
    for (int row = 0; row < REGISTER_MAP_ROWS; ++row) {
        if (row == MAP_ROW_RESERVED) {
            EXPECT_STREQ(RegType[row], "") << "reserved row";
            continue;
        }
        const int reg = row == MAP_ROW_DEVID ? 0 : row + MAP_ROW_TO_REGISTER_OFFSET;
        EXPECT_STREQ(RegType[row], refusedWrites.count(reg) ? "R" : "R/W") << "register " << reg;
    }
}

TEST(RegisterMapTables, ReservedRowStandsForRegisters1To28)
{
    EXPECT_STREQ(MAP_NUM_RESERVED, "1~28");
    EXPECT_STREQ(RegName[MAP_ROW_RESERVED], "Reserved");
    EXPECT_STREQ(RegDesc[MAP_ROW_RESERVED], "Reserved; do not access");
    EXPECT_EQ(MAP_FIRST_READ_ROW + MAP_ROW_TO_REGISTER_OFFSET, 29);
    EXPECT_EQ(REGISTER_MAP_ROWS - 1 + MAP_ROW_TO_REGISTER_OFFSET, 57);
}

} // namespace
