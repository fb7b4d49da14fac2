// The library's own access rules against the access column of the register table the
// programs show: a register the dialog or gsensor lists as R/W must be one the library
// writes, and so on for every number the library can be asked about.
#include <gtest/gtest.h>

#include "RegisterLookup.h"
#include "RegisterTable.h"
#include "access_rules.h"

namespace {

TEST(AccessRulesAgainstTheTable, EveryRegisterNumber)
{
    for (unsigned number = 0; number <= 0xFF; ++number) {
        const auto reg = static_cast<uint8_t>(number);
        bool readable = true;
        bool writable = true;  // past the map both rules pass
        if (IsReservedRegister(number)) {
            readable = false;
            writable = false;
        } else if (const RegisterEntry* entry = FindRegister(reg)) {
            writable = entry->access == RegisterAccess::ReadWrite;
        }
        EXPECT_EQ(halvik::Register_Readable(reg), readable) << "register " << number;
        EXPECT_EQ(halvik::Register_Writable(reg), writable) << "register " << number;
    }
}

}  // namespace
