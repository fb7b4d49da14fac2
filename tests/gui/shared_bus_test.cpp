// The program on a simulated bus shared with another SMBus user that honours
// the system-wide mutex: the live axes and the register map stay right while
// both sides keep the bus busy.
#include "child_process.h"
#include "neighbour_process.h"
#include "session_checks.h"
#include "utility_session.h"
#include "utility_texts.h"
#include "utility_ui.h"

#include <gtest/gtest.h>

#include <string>

namespace process = halvik::process;
namespace ui = halvik::ui;
using namespace halvik::gui;
using halvik::neighbour::NeighbourProcess;

namespace {

using Texts = std::vector<std::string>;

constexpr DWORD kNeighbourExitMs = 60000;
// Each side must get this far while the other runs, or the run proves nothing.
constexpr long kFewHundred = 300;

size_t Transactions(const ParsedLog &log) {
    size_t count = 0;
    for (const LogEvent &event : log.events) {
        count += event.kind == LogEvent::Kind::Transaction;
    }
    return count;
}

}  // namespace

TEST(SharedBus, AxesAndRegisterMapStayRightWhileANeighbourUsesTheBus) {
    const std::string bus = "gui-" + std::to_string(GetCurrentProcessId());
    // INT_SOURCE pinned: measuring, its data-ready and overrun flags follow the reads.
    UtilitySession session("bus=" + bus + ";axes=100,-200,300;register=0x30:0x02");
    ASSERT_TRUE(StartsWorking(session));
    const auto rows = MapRows(session);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kMapRowCount));
    const Texts axes = {"100", "-200", "300"};

    NeighbourProcess neighbour;
    const auto error = neighbour.Start(process::OwnFolder(), "--bus " + bus + " --lock --duration 8");
    ASSERT_FALSE(error.has_value()) << *error;
    ASSERT_TRUE(neighbour.WaitForLine("running", kWindowTimeoutMs));

    const size_t mark = session.Log().Mark();
    int rounds = 0;
    int wrong_maps = 0;
    int wrong_axes = 0;
    while (neighbour.Running()) {
        ASSERT_TRUE(session.Press(ui::kRefreshButton).finished);
        wrong_maps += MapRows(session) != rows;
        session.Tick(ui::kAxisTimerId);
        wrong_axes += AxisTexts(session) != axes;
        ++rounds;
    }
    ASSERT_EQ(neighbour.WaitForExit(kNeighbourExitMs), 0u);
    const size_t ours = Transactions(session.Log().Since(mark));
    std::printf("%d refreshes and ticks, %zu transactions of the program, %ld of the neighbour\n", rounds, ours,
                neighbour.Count("transactions").value_or(-1));

    EXPECT_EQ(wrong_maps, 0);
    EXPECT_EQ(wrong_axes, 0);
    EXPECT_GE(ours, static_cast<size_t>(kFewHundred));
    EXPECT_GE(neighbour.Count("transactions").value_or(-1), kFewHundred);
    EXPECT_EQ(neighbour.Count("wrong_values"), 0);
    EXPECT_EQ(neighbour.Count("failed"), 0);
    EXPECT_TRUE(neighbour.WaitForLine("eeprom_check ok", 0));
}
