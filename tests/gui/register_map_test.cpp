// The register map view: a failing register shown as such, a failing device
// id leaving the view empty, and refreshes that rebuild it from scratch.
#include "controls.h"
#include "session_checks.h"
#include "utility_session.h"
#include "utility_texts.h"
#include "utility_ui.h"
#include "window_lookup.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

namespace ui = halvik::ui;
using namespace halvik::gui;

namespace {

using Traffic = std::vector<std::string>;

// Builds what one Refresh must put on the bus: the device id first, then a read for each map row
// from 2 on. Row 1 is the reserved row and has no register, so it adds no entry. With 31 rows that
// makes 1 + 29 = 30 reads, from "read 00" and "read 1D" to "read 39".
Traffic RefreshTraffic() {
    Traffic traffic = {"read 00"};
    for (int row = 2; row < kMapRowCount; ++row) {
        char text[16];
        std::snprintf(text, sizeof text, "read %02X", RegisterOfMapRow(row));
        traffic.push_back(text);
    }
    return traffic;
}

// Accepts two upper-case hexadecimal digits and one trailing space, as the value column shows a
// byte: "E5 " passes, "e5 " and "E5" do not. The length is tested first, so the indexing stays in
// range, and the casts keep negative chars away from the ctype functions.
bool IsByteText(const std::string &value) {
    return value.size() == 3 && std::isxdigit(static_cast<unsigned char>(value[0])) &&
           std::isxdigit(static_cast<unsigned char>(value[1])) && value[2] == ' ' &&
           !std::islower(static_cast<unsigned char>(value[0])) && !std::islower(static_cast<unsigned char>(value[1]));
}

}  // namespace

TEST(RegisterMap, FailingRegisterShowsQuestionMarkInItsRowOnly) {
    constexpr int kFailingRegister = 0x2A;  // TAP_AXES
    UtilitySession session("nack_register=0x2A");
    ASSERT_TRUE(StartsWorking(session));
    const auto rows = MapRows(session);
    // Fatal, because the loop below indexes rows by the expected count.
    ASSERT_EQ(rows.size(), static_cast<size_t>(kMapRowCount));
    for (int row = 0; row < kMapRowCount; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(rows[row][0], kMapRows[row].num);
        EXPECT_EQ(rows[row][1], kMapRows[row].name);
        EXPECT_EQ(rows[row][4], kMapRows[row].description);
        const std::string &value = rows[row][kMapValueColumn];
        if (row == kReservedRow) {
            EXPECT_EQ(value, "");
        } else if (row == MapRowOfRegister(kFailingRegister)) {
            EXPECT_EQ(value, "?");
        } else {
            EXPECT_TRUE(IsByteText(value)) << '"' << value << '"';
        }
    }
}

// Without the device id the view keeps its column headings but gets no rows, both at start-up and
// after a refresh.
TEST(RegisterMap, FailingDeviceIdLeavesTheViewEmptyAndReadsNothingElse) {
    UtilitySession session("nack_register=0x00");
    ASSERT_TRUE(StartsWorking(session));
    EXPECT_EQ(MapHeadings(session).size(), static_cast<size_t>(kMapColumnCount));
    EXPECT_TRUE(MapRows(session).empty());

    // Marking the log just before the click keeps the start-up reads out of the comparison, so the
    // single "read 00" belongs to this refresh.
    const size_t mark = session.Log().Mark();
    ASSERT_TRUE(session.Press(ui::kRefreshButton).finished);
    EXPECT_TRUE(MapRows(session).empty());
    EXPECT_EQ(RegisterTraffic(session.Log().Since(mark).events), Traffic{"read 00"});
}

TEST(RegisterMap, EveryRefreshRebuildsTheSameRowsFromItsOwnReads) {
    // INT_SOURCE pinned: measuring, its data-ready and overrun flags follow the reads.
    UtilitySession session("axes=100,-200,300;register=0x30:0x02");
    ASSERT_TRUE(StartsWorking(session));
    const auto first = MapRows(session);
    ASSERT_EQ(first.size(), static_cast<size_t>(kMapRowCount));
    // A refresh that appended to the old rows would show 62 of them after the first round. The
    // mark is taken anew in each round, so every refresh has to do its own full set of reads.
    for (int refresh = 1; refresh <= 3; ++refresh) {
        SCOPED_TRACE("refresh " + std::to_string(refresh));
        const size_t mark = session.Log().Mark();
        const ButtonOutcome outcome = session.Press(ui::kRefreshButton);
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.box.has_value());
        EXPECT_EQ(MapRows(session), first);
        EXPECT_EQ(RegisterTraffic(session.Log().Since(mark).events), RefreshTraffic());
    }
}

TEST(RegisterMap, EveryRegisterAfterTheDeviceIdFailingShowsInEveryRowButTheFirstTwo) {
    std::string settings;
    // 29 to 57 is 0x1D to 0x39, the registers of rows 2 to 30.
    for (int reg = 29; reg <= 57; ++reg) {
        settings += "nack_register=" + std::to_string(reg) + ";";
    }
    // POWER_CTL is among them, so the initialisation fails too; Refresh still reads.
    UtilitySession session(settings);
    ASSERT_TRUE(StartsWithMessage(session, ui::kInitializeFailed));
    const size_t mark = session.Log().Mark();
    ASSERT_TRUE(session.Press(ui::kRefreshButton).finished);
    // A failing register does not end the refresh as a failing device id does: all 30 reads are
    // still tried.
    EXPECT_EQ(RegisterTraffic(session.Log().Since(mark).events), RefreshTraffic());

    const auto rows = MapRows(session);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kMapRowCount));
    for (int row = 0; row < kMapRowCount; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        // Only the device id answers. The reserved row stays blank rather than showing "?", since
        // nothing is read for it.
        const char *value = row == 0 ? "E5 " : row == kReservedRow ? "" : "?";
        EXPECT_EQ(rows[row], (std::vector<std::string>{kMapRows[row].num, kMapRows[row].name, kMapRows[row].type, value,
                                                       kMapRows[row].description}));
    }
}

// With the driver closed, a refresh may try to open it again but must not reach a port, so events
// are expected while the access count stays at zero.
TEST(RegisterMap, RefreshWithoutDriverStaysEmptyAndTouchesNoPort) {
    UtilitySession session("driver_closed");
    ASSERT_TRUE(StartsWithMessage(session, ui::kLoadLibraryFailed));
    const size_t mark = session.Log().Mark();
    ASSERT_TRUE(session.Press(ui::kRefreshButton).finished);
    EXPECT_TRUE(MapRows(session).empty());
    const ParsedLog log = session.Log().Since(mark);
    EXPECT_EQ(log.portAccesses, 0u);
    // The refresh asked the library, which tried to bind again.
    EXPECT_FALSE(log.events.empty());
}
