// A driver library beside this program that lacks IsInpOutDriverOpen.
#include <gtest/gtest.h>

#include "Halvik_Gsensor.h"
#include "driver_test_support.h"

using namespace halvik_test;

namespace {

TEST(Missing_Entry_Point, BindingFailsButHoldsTheModuleUntilOneReleaseFreesIt)
{
    ASSERT_FALSE(Driver_Loaded());
    EXPECT_EQ(Library_Initial(), 0);
    EXPECT_TRUE(Driver_Loaded());

    EXPECT_EQ(Library_Initial(), 0);  // a fresh attempt, on the module already held
    uint8_t value = 0x5A;
    EXPECT_EQ(G_Sensor_Read(5, &value), GS_NO_DRIVER);
    EXPECT_EQ(G_Sensor_Read(0, &value), GS_NO_DRIVER);
    EXPECT_EQ(value, 0x5A);

    Library_Release();
    EXPECT_FALSE(Driver_Loaded());
}

TEST(Missing_Entry_Point, ReleaseBeforeAnyBindingIsHarmless)
{
    Library_Release();
    EXPECT_FALSE(Driver_Loaded());
    EXPECT_EQ(Library_Initial(), 0);
    Library_Release();
    EXPECT_FALSE(Driver_Loaded());
}

}  // namespace
