// Start-up of the utility: with the sensor working, with the port-I/O driver
// library missing or its driver not open, and with the device not answering.
#include "child_process.h"
#include "controls.h"
#include "polling.h"
#include "remote_list_view.h"
#include "session_checks.h"
#include "temp_folder.h"
#include "utility_session.h"
#include "utility_texts.h"
#include "utility_ui.h"
#include "window_lookup.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <map>

namespace process = halvik::process;
namespace ui = halvik::ui;
using namespace halvik::gui;

namespace {

// More than two periods of the 300 ms axis timer: had start-up started it, a
// tick would show by then. The look ends at once if one does.
constexpr DWORD kTimerWouldHaveTickedMs = 700;
constexpr int kFirstMapRegister = 29;
constexpr int kLastMapRegister = 57;

std::string Hex(int value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::vector<std::string> StartupRegisterTraffic() {
    std::vector<std::string> traffic = {"reset, write 2D=08", "write 2D=0A", "read 2D", "read 00"};
    for (int reg = kFirstMapRegister; reg <= kLastMapRegister; ++reg) {
        traffic.push_back("read " + Hex(reg));
    }
    return traffic;
}

size_t AxisReadCount(const UtilitySession &session) {
    size_t count = 0;
    for (const auto &event : session.Log().All().events) {
        count += event.kind == LogEvent::Kind::Transaction && IsAxisRead(event.transaction);
    }
    return count;
}

// What a dialog that failed to start its sensor shows: the panel's defaults,
// empty value fields and a register map with its columns and no rows.
void ExpectDegradedDialog(const UtilitySession &session) {
    HWND combo = session.Control(ui::kRegIndexCombo);
    EXPECT_EQ(ui::ComboItems(combo).size(), static_cast<size_t>(kComboEntryCount));
    EXPECT_EQ(ui::ComboSelection(combo), kDefaultComboIndex);
    EXPECT_EQ(ui::WindowText(combo), kDefaultComboText);
    EXPECT_EQ(session.Text(ui::kWriteValueField), kDefaultWriteText);
    EXPECT_EQ(session.Text(ui::kReadValueField), "");
    EXPECT_EQ(MapHeadings(session), (std::vector<std::string>{"Num", "Name", "Type", "Value", "Description"}));
    EXPECT_TRUE(MapRows(session).empty());
    const std::vector<std::string> empty{"", "", ""};
    EXPECT_FALSE(ui::WaitUntil([&] { return AxisTexts(session) != empty; }, kTimerWouldHaveTickedMs))
        << "the axis timer runs: " << ::testing::PrintToString(AxisTexts(session));
}

// The lines of the port log that are port accesses ("W E000 FF", "R E000 01").
std::vector<std::string> PortLines(const UtilitySession &session) {
    std::vector<std::string> lines;
    for (const std::string &line : session.Log().Lines()) {
        if (line.rfind("W ", 0) == 0 || line.rfind("R ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace

TEST(WorkingStartup, RunsItsBusTrafficInOrderBeforeTheFirstAxisReads) {
    UtilitySession session("axes=1,2,3");
    ASSERT_TRUE(StartsWorking(session));
    ASSERT_TRUE(ui::WaitUntil([&] { return AxisReadCount(session) >= 3; }, kWindowTimeoutMs)) << "no axis tick";

    std::vector<std::string> expected = {"LOAD", "OPEN 1"};
    for (const auto &text : StartupRegisterTraffic()) {
        expected.push_back(text);
    }
    for (const char *axisRead : {"read word 32", "read word 34", "read word 36"}) {
        expected.push_back(axisRead);
    }
    std::vector<std::string> traffic = Describe(session.Log().All().events);
    ASSERT_GE(traffic.size(), expected.size());
    traffic.resize(expected.size());
    EXPECT_EQ(traffic, expected);
    EXPECT_TRUE(ui::WaitUntil([&] { return AxisTexts(session) == std::vector<std::string>{"1", "2", "3"}; },
                              kWindowTimeoutMs))
        << "axis fields: " << ::testing::PrintToString(AxisTexts(session));
}

TEST(WorkingStartup, PanelHoldsItsChoicesAndDefaultsAndTheValueReadBack) {
    UtilitySession session("");
    ASSERT_TRUE(StartsWorking(session));
    HWND combo = session.Control(ui::kRegIndexCombo);
    EXPECT_EQ(ui::ComboItems(combo), std::vector<std::string>(kComboLabels.begin(), kComboLabels.end()));
    EXPECT_EQ(ui::ComboSelection(combo), kDefaultComboIndex);
    EXPECT_EQ(ui::WindowText(combo), kDefaultComboText);
    EXPECT_EQ(session.Text(ui::kWriteValueField), kDefaultWriteText);
    EXPECT_EQ(session.Text(ui::kReadValueField), "0A");
}

TEST(WorkingStartup, ReadFieldShowsWhatPowerCtlReadsBackNotWhatWasWritten) {
    UtilitySession session("register=0x2D:0x05");
    ASSERT_TRUE(StartsWorking(session));
    EXPECT_EQ(session.Text(ui::kReadValueField), "05");
}

TEST(WorkingStartup, MapShowsEveryRowWithItsTexts) {
    // INT_SOURCE pinned: measuring, its data-ready and overrun flags follow the reads.
    UtilitySession session("axes=-32768,-1,256;register=0x1E:0x05;register=0x38:0xAB;register=0x30:0x02");
    ASSERT_TRUE(StartsWorking(session));

    ui::RemoteListView view(session.Control(ui::kRegisterList));
    const auto columns = view.Columns();
    ASSERT_EQ(columns.size(), static_cast<size_t>(kMapColumnCount));
    for (int c = 0; c < kMapColumnCount; ++c) {
        EXPECT_EQ(columns[c].heading, kMapColumns[c].heading);
        EXPECT_EQ(columns[c].width, kMapColumns[c].width) << kMapColumns[c].heading;
        EXPECT_EQ(columns[c].format & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT) << kMapColumns[c].heading;
    }

    // Power-on values, the start-up write of 0x0A to POWER_CTL, the fixed
    // registers and the fixed samples (low byte first); everything else 0.
    const std::map<int, int> values = {{0x00, 0xE5}, {0x1E, 0x05}, {0x2C, 0x0A}, {0x2D, 0x0A}, {0x30, 0x02},
                                       {0x32, 0x00}, {0x33, 0x80}, {0x34, 0xFF}, {0x35, 0xFF}, {0x36, 0x00},
                                       {0x37, 0x01}, {0x38, 0xAB}};
    std::vector<std::vector<std::string>> expected;
    for (int row = 0; row < kMapRowCount; ++row) {
        const MapRow &texts = kMapRows[row];
        std::string value;
        if (row != kReservedRow) {
            const auto known = values.find(RegisterOfMapRow(row));
            value = Hex(known == values.end() ? 0 : known->second) + " ";
        }
        expected.push_back({texts.num, texts.name, texts.type, value, texts.description});
    }
    const auto rows = MapRows(session);
    ASSERT_EQ(rows.size(), expected.size());
    for (int row = 0; row < kMapRowCount; ++row) {
        EXPECT_EQ(rows[row], expected[row]) << "row " << row;
    }
}

TEST(DriverLibraryMissing, StartsDegradedAfterLoadLibraryFailed) {
    TempFolder folder;
    ASSERT_TRUE(folder.CopyIn(process::OwnFolder() + ui::kProgramFile, ui::kProgramFile));
    ASSERT_TRUE(folder.CopyIn(process::OwnFolder() + ui::kLibraryFile, ui::kLibraryFile));
    LaunchOptions options;
    options.folder = folder.Path();
    UtilitySession session(options);
    ASSERT_TRUE(StartsWithMessage(session, ui::kLoadLibraryFailed));
    ExpectDegradedDialog(session);
}

TEST(DriverLibraryMissing, MessageCaptionFollowsTheProgramFileName) {
    TempFolder folder;
    ASSERT_TRUE(folder.CopyIn(process::OwnFolder() + ui::kProgramFile, "Renamed_Sensor_Tool.exe"));
    ASSERT_TRUE(folder.CopyIn(process::OwnFolder() + ui::kLibraryFile, ui::kLibraryFile));
    LaunchOptions options;
    options.folder = folder.Path();
    options.programFile = "Renamed_Sensor_Tool.exe";
    UtilitySession session(options);
    // The session looks for a box captioned "Renamed_Sensor_Tool"; the main
    // dialog keeps its own caption.
    ASSERT_TRUE(StartsWithMessage(session, ui::kLoadLibraryFailed));
}

TEST(DriverNotOpen, StartsDegradedAfterLoadLibraryFailedWithoutTouchingTheBus) {
    UtilitySession session("driver_closed");
    ASSERT_TRUE(StartsWithMessage(session, ui::kLoadLibraryFailed));
    ExpectDegradedDialog(session);
    const ParsedLog log = session.Log().All();
    EXPECT_EQ(Describe(log.events), (std::vector<std::string>{"LOAD", "OPEN 0"}));
    EXPECT_EQ(log.portAccesses, 0u);
}

TEST(HostBusy, InitializeTimesOutAfterTheStatusResetAndTheDialogStartsDegraded) {
    UtilitySession session("stuck_busy");
    ASSERT_TRUE(StartsWithMessage(session, ui::kInitializeFailed));
    ExpectDegradedDialog(session);
    EXPECT_EQ(Describe(session.Log().All().events), (std::vector<std::string>{"LOAD", "OPEN 1"}));
    // The reset, then the idle wait on the status port alone until its limit.
    const std::vector<std::string> ports = PortLines(session);
    ASSERT_GE(ports.size(), 2u);
    EXPECT_EQ(ports.front(), "W E000 FF");
    for (size_t i = 1; i < ports.size(); ++i) {
        ASSERT_EQ(ports[i], "R E000 01") << "access " << i;
    }
}

TEST(StartupWriteFailing, ShowsItsMessageThenStillReadsRefreshesAndStartsTheTimer) {
    // Another master takes the bus for 1.5 s once the initialisation's write has
    // ended: the start-up write finds the host busy past its 1 s limit.
    UtilitySession session("bus_held=1:1500;axes=4,-5,6");
    ASSERT_TRUE(StartsWithMessage(session, ui::kWriteFailed));
    // POWER_CTL holds what the initialisation wrote: the start-up write never reached it.
    EXPECT_EQ(session.Text(ui::kReadValueField), "08");
    const auto rows = MapRows(session);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kMapRowCount));
    EXPECT_EQ(rows[MapRowOfRegister(0x2D)][kMapValueColumn], "08 ");
    EXPECT_TRUE(ui::WaitUntil(
        [&] {
            return AxisTexts(session) == std::vector<std::string>{"4", "-5", "6"};
        },
        kWindowTimeoutMs))
        << "axis fields: " << ::testing::PrintToString(AxisTexts(session));

    std::vector<std::string> expected = {"LOAD", "OPEN 1", "reset, write 2D=08"};
    const std::vector<std::string> registers = StartupRegisterTraffic();
    expected.insert(expected.end(), registers.begin() + 2, registers.end());  // from "read 2D" on
    expected.push_back("read word 32");
    std::vector<std::string> traffic = Describe(session.Log().All().events);
    ASSERT_GE(traffic.size(), expected.size());
    traffic.resize(expected.size());
    EXPECT_EQ(traffic, expected);
}

TEST(DeviceNotAnswering, StartsDegradedAfterInitializeFailedAndRunsNoTimer) {
    UtilitySession session("no_device");
    ASSERT_TRUE(StartsWithMessage(session, ui::kInitializeFailed));
    ExpectDegradedDialog(session);
    EXPECT_EQ(Describe(session.Log().All().events),
              (std::vector<std::string>{"LOAD", "OPEN 1", "reset, write 2D=08"}));
}
