// The shell's arithmetic and naming: minimised icon placement and the application title.
#include "AppTitle.h"
#include "IconPlacement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row: the two extents handed to CenteredIconOrigin and the origin it must return.
struct PlacementCase
{
    int client;
    int icon;
    int origin;
};

class MinimisedIconOrigin : public testing::TestWithParam<PlacementCase>
{
};

TEST_P(MinimisedIconOrigin, CentresWithTheOddPixelBeforeTheIcon)
{
    // The rows all fit (client - icon + 1) / 2 in integer division: 33 and 32 give 2 / 2 = 1, 100
    // and 32 give 69 / 2 = 34. Adding the 1 is what puts an odd spare pixel before the icon.
    EXPECT_EQ(CenteredIconOrigin(GetParam().client, GetParam().icon), GetParam().origin)
        << "client " << GetParam().client << ", icon " << GetParam().icon;
}

// An icon larger than the client takes a negative origin: 0 and 32 give -31 / 2 = -15, where
// rounding down would give -16.
INSTANTIATE_TEST_SUITE_P(Extents, MinimisedIconOrigin,
                         testing::Values(PlacementCase{32, 32, 0}, PlacementCase{33, 32, 1},
                                         PlacementCase{34, 32, 1}, PlacementCase{100, 32, 34},
                                         PlacementCase{31, 32, 0},
                                         PlacementCase{30, 32, 0},  // -1 / 2 truncates toward zero
                                         PlacementCase{28, 32, -1}, // -3 / 2, not -2
                                         PlacementCase{0, 32, -15}));

struct TitleCase
{
    const char* path;
    const char* title;
};

class ApplicationTitle : public testing::TestWithParam<TitleCase>
{
};

TEST_P(ApplicationTitle, IsTheFileNameWithoutDirectoryAndExtension)
{
    EXPECT_EQ(AppTitleFromModulePath(GetParam().path), GetParam().title) << GetParam().path;
}

// Either slash ends a folder, and after the last one only the final dot starts the extension, so
// my.tool.exe keeps its first dot.
INSTANTIATE_TEST_SUITE_P(Paths, ApplicationTitle,
                         testing::Values(TitleCase{"C:\\Tools\\Halvik_Gsensor_Utility.exe", "Halvik_Gsensor_Utility"},
                                         TitleCase{"C:\\Tools\\Renamed.EXE", "Renamed"},
                                         TitleCase{"C:\\v1.2\\tool", "tool"}, // a dot in a folder is no extension
                                         TitleCase{"C:\\Tools\\my.tool.exe", "my.tool"},
                                         TitleCase{"\\\\?\\C:\\x\\y.exe", "y"},
                                         TitleCase{"Z:/work/demo/prog.exe", "prog"},
                                         TitleCase{"prog.exe", "prog"}));

} // namespace
